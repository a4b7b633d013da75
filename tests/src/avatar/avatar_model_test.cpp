/*
 * Checks the avatar catalogue, the text codes that describe an avatar and the random draw, without
 * display or art. The catalogue tests pin sizes, end items and colours, and the code and random
 * tests build on those numbers, since a group in a code holds one-based positions into the
 * catalogue. The random tests seed their own generators and pass them in, so the model itself
 * carries no state from one test to the next. A change to the catalogue usually means changing the
 * expected rows, the sample codes and the free-item expectations together.
 */
#include "avatar/avatar_model.hpp"

#include <map>
#include <random>
#include <set>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// One constant model serves all the tests here. That works because a draw advances the generator
// handed in by the caller and not the model.
const AvatarModel model;

// The rows stand in catalogue order, and that order is part of the format: group n of a code
// belongs to category n. Moving a category would therefore change the meaning of existing codes,
// not just this table.
TEST(AvatarModelCatalogue, ShapeOfEveryCategory) {
  struct Row {
    const char* id;
    int items;
    // Zero means an empty palette. Codes still carry a colour for such a category, and the
    // validity cases accept 1 there and refuse 2.
    int colors;  // 0: not tinted
    const char* firstItem;
    const char* lastItem;
  };
  const Row rows[] = {
      {"skin", 1, 7, "none", "none"},
      {"hairstyle", 21, 13, "none", "preview_long_hair_11"},
      {"mouth", 11, 7, "preview_mouth_1", "preview_mouth_11_composed"},
      {"nose", 11, 7, "preview_nose_1", "preview_nose_11"},
      {"eyes", 6, 6, "preview_eyes_1", "preview_eyes_6_notcolored"},
      {"eyebrows", 6, 7, "none", "preview_eyebrows_5"},
      {"facialhair", 7, 13, "none", "preview_facialhair_6"},
      {"faceextras", 7, 0, "none", "preview_faceextras_6"},
      {"glasses", 6, 0, "none", "preview_glasses_5"},
      {"accessories", 13, 0, "none", "preview_accessory_12"},
      {"clothes", 21, 0, "preview_clothes1", "preview_clothes21"},
      {"background", 1, 12, "none", "none"},
  };
  const auto& catalogue = model.getElements();
  ASSERT_EQ(catalogue.size(), 12u);
  EXPECT_EQ(&catalogue, &AvatarModel().getElements()) << "the catalogue is shared";
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    const auto& c = catalogue[i];
    SCOPED_TRACE(rows[i].id);
    EXPECT_EQ(c.id, rows[i].id);
    EXPECT_EQ(c.elementCount(), rows[i].items);
    EXPECT_EQ(static_cast<int>(c.colors.size()), rows[i].colors);
    EXPECT_EQ(c.elements.front(), rows[i].firstItem);
    EXPECT_EQ(c.elements.back(), rows[i].lastItem);
    // A gender string holds one letter per item, so a string of another length would shift the
    // letters against the items. An empty string means the category makes no distinction.
    if (!c.genderElements.empty()) {
      EXPECT_EQ(static_cast<int>(c.genderElements.size()), c.elementCount());
    }
    // Free items are listed by one-based position, as in the codes, while the elements vector is
    // indexed from zero.
    for (int free : c.freeElements) EXPECT_TRUE(free >= 1 && free <= c.elementCount());
  }
  // Index 10 is item 11, the first long hairstyle. Its letter in the gender string below is the
  // first f, after one n and nine h.
  EXPECT_EQ(catalogue[1].elements[10], "preview_long_hair_1");
  EXPECT_EQ(catalogue[2].elements[6], "preview_mouth_7_composed");
  EXPECT_EQ(catalogue[1].genderElements, "nhhhhhhhhhfffffffffff");
  EXPECT_EQ(catalogue[10].genderElements, "nhhhhhnnnnnnnnfffffnh");
  EXPECT_EQ(catalogue[9].genderElements, "nfffnhhhhhnnn");
  // Feature tones follow the skin colours; a few palette entries at the edges.
  EXPECT_EQ(catalogue[0].colors[2], (AvatarColor{210, 151, 90}));
  // Mouth colour 3 is the tone that goes with skin colour 3 above. The view picks feature tones by
  // skin position, so both palettes must keep the same order and length.
  EXPECT_EQ(catalogue[2].colors[2], (AvatarColor{88, 47, 12}));
  EXPECT_EQ(catalogue[6].colors, catalogue[1].colors);
  EXPECT_EQ(catalogue[11].colors.back(), (AvatarColor{110, 56, 174}));
}

// Category positions count from zero, so 11 is the last and 12 is already outside. Positions
// outside give a null pointer and unknown names count as not coloured, so callers need no range
// check beforehand but must test the pointer.
TEST(AvatarModelCatalogue, LookupsOutsideTheCatalogue) {
  ASSERT_NE(model.getCategoryForPos(0), nullptr);
  EXPECT_EQ(model.getCategoryForPos(0)->id, "skin");
  EXPECT_EQ(model.getCategoryForPos(11)->id, "background");
  EXPECT_EQ(model.getCategoryForPos(12), nullptr);
  EXPECT_EQ(model.getCategoryForPos(-1), nullptr);
  EXPECT_FALSE(model.isColoredCategory("glasses"));
  EXPECT_TRUE(model.isColoredCategory("mouth"));
  EXPECT_TRUE(model.isColoredCategory("background"));
  EXPECT_FALSE(model.isColoredCategory("hat"));
}

// A version field comes first, then twelve groups of item and colour in catalogue order. The
// second group, 2,4, is hairstyle item 2 in colour 4, and the last, 1,5, is the background in
// colour 5.
const char* const sampleCode = "1;1,3;2,4;1,1;2,1;1,2;1,1;1,1;1,1;1,1;1,1;7,1;1,5";

// Codes arrive as a Value, so a null, a number or an array must be refused as well as a malformed
// text. The limits follow the catalogue sizes: hairstyle has 21 items, so 21,13 passes and 22,4
// fails.
TEST(AvatarModelCode, Validity) {
  struct Case {
    Value code;
    bool valid;
  };
  const Case cases[] = {
      {sampleCode, true},
      {"7;1,3;2,4;1,1;2,1;1,2;1,1;1,1;1,1;1,1;1,1;7,1;1,5", true},          // version not examined
      {"1;;1,3;2,4;1,1;2,1;1,2;1,1;1,1;1,1;1,1;1,1;7,1;1,5", true},         // empty field skipped
      {"1;1,7;21,13;11,7;11,7;6,6;6,7;7,13;7,1;6,1;13,1;21,1;1,12", true},  // every maximum
      {"1;1,3;2,4;1,1;2,1;1,2;1,1;1,1;1,1;1,1;1,1;7,1", false},             // 12 groups
      {"1;1,3;2,4;1,1;2,1;1,2;1,1;1,1;1,1;1,1;1,1;7,1;1,5;1,1", false},     // 14 groups
      {"1;1,3;2,4,1;1,1;2,1;1,2;1,1;1,1;1,1;1,1;1,1;7,1;1,5", false},       // three numbers
      {"1;1,3;22,4;1,1;2,1;1,2;1,1;1,1;1,1;1,1;1,1;7,1;1,5", false},        // hairstyle item 22
      {"1;1,8;2,4;1,1;2,1;1,2;1,1;1,1;1,1;1,1;1,1;7,1;1,5", false},         // skin colour 8
      {"1;1,3;2,4;1,1;2,1;1,2;1,1;1,1;1,2;1,1;1,1;7,1;1,5", false},         // untinted colour 2
      {"1;0,3;2,4;1,1;2,1;1,2;1,1;1,1;1,1;1,1;1,1;7,1;1,5", false},         // position 0
      {"1;1,3;2,x;1,1;2,1;1,2;1,1;1,1;1,1;1,1;1,1;7,1;1,5", false},         // not a number
      {"1;1,3;2,-4;1,1;2,1;1,2;1,1;1,1;1,1;1,1;1,1;7,1;1,5", false},        // negative
      {"1;1,3;2,1.5;1,1;2,1;1,2;1,1;1,1;1,1;1,1;1,1;7,1;1,5", false},       // not whole
      {"1;1,3;2,99999999999999999999;1,1;2,1;1,2;1,1;1,1;1,1;1,1;1,1;7,1;1,5", false},
      {"", false},
      {Value(), false},
      {Value(12), false},
      {Value::array({sampleCode}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(model.isValidCode(c.code), c.valid) << c.code.dump();
}

TEST(AvatarModelCode, ListAndCodeRoundTrips) {
  const auto list = model.getListFromCode(sampleCode);
  ASSERT_EQ(list.size(), 12u);
  EXPECT_EQ(list[0], (AvatarPart{"skin", 1, 3}));
  EXPECT_EQ(list[1], (AvatarPart{"hairstyle", 2, 4}));
  EXPECT_EQ(list[10], (AvatarPart{"clothes", 7, 1}));
  EXPECT_EQ(list[11], (AvatarPart{"background", 1, 5}));
  EXPECT_EQ(model.getCodeFromList(list), sampleCode);
  // The Value form goes both ways without loss, and its records use the keys id, element and
  // color, checked on the next line.
  EXPECT_EQ(AvatarModel::listFromValue(AvatarModel::listToValue(list)), list);
  EXPECT_EQ(AvatarModel::listToValue(list)[1], (Value{{"id", "hairstyle"}, {"element", 2}, {"color", 4}}));

  // Codes written from random lists survive the trip both ways.
  std::mt19937_64 random(42);
  // Alternating the flag draws from the full catalogue on even rounds and from the free items on
  // odd ones, so both kinds of list make the trip.
  for (int i = 0; i < 200; ++i) {
    const auto avatar = model.getRandomAvatar(random, i % 2 == 0);
    ASSERT_TRUE(model.isValidCode(avatar.code)) << avatar.code;
    EXPECT_EQ(model.getListFromCode(avatar.code), avatar.list);
    EXPECT_EQ(model.getCodeFromList(model.getListFromCode(avatar.code)), avatar.code);
  }
}

TEST(AvatarModelRandom, SameSeedSameAvatar) {
  // Two generators with the same seed must stay in step over 20 draws, which also fails if a draw
  // takes randomness from anywhere else.
  std::mt19937_64 a(5), b(5);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(model.getRandomAvatar(a).code, model.getRandomAvatar(b).code);
}

// Expected values follow from the free lists filtered by gender. Clothes item 7 has the letter n
// and suits both genders, while item 15 has f and comes up for gender 2 alone.
TEST(AvatarModelRandom, BasicAvatarsKeepToFreeLists) {
  std::mt19937_64 random(1);
  std::map<int, std::set<int>> clothesByGender;
  std::set<int> hairItems;
  for (int i = 0; i < 600; ++i) {
    const int gender = 1 + i % 2;
    const auto list = model.getRandomAvatar(random, false, gender).list;
    ASSERT_EQ(list.size(), 12u);
    EXPECT_TRUE(list[0].color >= 1 && list[0].color <= 5);
    // Item 2 carries h and item 11 carries f in the hairstyle string, so each gender is left with
    // a single free hairstyle.
    EXPECT_EQ(list[1].element, gender == 1 ? 2 : 11);
    hairItems.insert(list[1].element);
    EXPECT_TRUE(list[1].color >= 1 && list[1].color <= 9);
    EXPECT_TRUE(list[2].element >= 1 && list[2].element <= 3);
    EXPECT_EQ(list[4].element, 1);
    EXPECT_EQ(list[7].color, 1);
    clothesByGender[gender].insert(list[10].element);
  }
  EXPECT_EQ(clothesByGender[1], (std::set<int>{7}));
  EXPECT_EQ(clothesByGender[2], (std::set<int>{7, 15}));

  // Without a gender both kinds come up.
  std::set<int> undecided;
  for (int i = 0; i < 100; ++i) undecided.insert(model.getRandomAvatar(random, false).list[1].element);
  EXPECT_EQ(undecided, (std::set<int>{2, 11}));
}

TEST(AvatarModelRandom, GenderRespectedWithAllItems) {
  for (int gender : {1, 2}) {
    // Gender 1 must not get an f item and gender 2 must not get an h item; n items are open to
    // both.
    const char other = gender == 1 ? 'f' : 'h';
    std::mt19937_64 random(gender);
    std::set<int> hair;
    for (int i = 0; i < 400; ++i) {
      const auto list = model.getRandomAvatar(random, true, gender).list;
      for (std::size_t pos = 0; pos < list.size(); ++pos) {
        const auto& category = model.getElements()[pos];
        if (category.genderElements.empty()) continue;
        EXPECT_NE(category.genderElements[static_cast<std::size_t>(list[pos].element - 1)], other)
            << category.id << " item " << list[pos].element;
      }
      hair.insert(list[1].element);
    }
    // Ten hairstyles are open to gender 1 and twelve to gender 2, whereas a basic avatar has one.
    // More than five different ones shows that the draw uses the full list.
    EXPECT_GT(hair.size(), 5u) << "all items are reachable, not just the free ones";
  }
}

TEST(AvatarModelRandom, LevelDecidesTheChanceOfAllItems) {
  // A basic avatar never leaves the free hairstyles; any other hairstyle shows allItems.
  auto fullShare = [](int level) {
    std::mt19937_64 random(9);
    int full = 0;
    for (int i = 0; i < 2000; ++i) {
      const auto list = model.getRandomAvatar(random, std::nullopt, 1, level).list;
      if (list[1].element != 2 || list[0].color > 5) ++full;
    }
    return full / 2000.0;
  };
  // Exactly zero can be demanded here because a basic avatar cannot be counted by mistake.
  EXPECT_EQ(fullShare(16), 0.0);
  EXPECT_EQ(fullShare(30), 0.0);
  EXPECT_GT(fullShare(1), 0.30);  // 45 % chance, most of which leave the free set
  const double atDefault = fullShare(11);
  EXPECT_GT(atDefault, 0.05);
  EXPECT_LT(atDefault, 0.20);
}

}  // namespace
}  // namespace vantrel
