/*
 * Drops from each object of a list the fields that no key names, changing the objects in place.
 * The dotted keys first become one tree; then two functions that call each other walk tree and
 * values together, one erasing fields, the other going into lists and included objects.
 */
#include "store/query_keys.hpp"

#include <map>

namespace backend {
namespace {

struct KeyTree {
  bool whole = false;  // named by itself: kept as it is
  std::map<std::string, KeyTree> children;
};

KeyTree buildTree(const std::vector<std::string>& keys) {
  KeyTree root;
  for (const std::string& key : keys) {
    KeyTree* node = &root;
    size_t start = 0;
    while (true) {
      const size_t dot = key.find('.', start);
      node = &node->children[key.substr(start, dot == std::string::npos ? std::string::npos : dot - start)];
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    // For "a" and "a.b" the node of a is whole and also has a child b; narrow() tests whole first,
    // so all of a stays, in whichever order the keys came.
    node->whole = true;
  }
  return root;
}

bool alwaysKept(const std::string& field) {
  return field == "objectId" || field == "createdAt" || field == "updatedAt" || field == "__type" ||
         field == "className";
}

void keep(Value& object, const KeyTree& tree);

// Below a dotted key only included objects are narrowed; pointers and other values stay.
void narrow(Value& value, const KeyTree& node) {
  if (node.whole) return;
  if (value.is_array()) {
    for (Value& element : value) narrow(element, node);
  } else if (textMember(value, "__type") == "Object") {
    keep(value, node);
  }
}

void keep(Value& object, const KeyTree& tree) {
  if (!object.is_object()) return;
  for (auto it = object.begin(); it != object.end();) {
    const auto named = tree.children.find(it.key());
    if (named == tree.children.end() && !alwaysKept(it.key())) {
      it = object.erase(it);
      continue;
    }
    if (named != tree.children.end()) narrow(it.value(), named->second);
    ++it;
  }
}

}  // namespace

void keepKeys(Value& objects, const std::vector<std::string>& keys) {
  // Without keys the tree is empty, and the objects keep only the alwaysKept() fields.
  const KeyTree tree = buildTree(keys);
  for (Value& object : objects) keep(object, tree);
}

}  // namespace backend
