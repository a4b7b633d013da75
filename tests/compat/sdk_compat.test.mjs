// Drives a running vantrel-server with the official Parse JavaScript SDK, as a web or Node
// client would: every request goes out as the SDK sends it (a text/plain POST whose body
// carries the keys, the session and the method).
//   node sdk_compat.test.mjs SERVER_URL APP_ID JAVASCRIPT_KEY
import assert from 'node:assert/strict';
import net from 'node:net';
import { test } from 'node:test';
import Parse from 'parse/node';

const [serverUrl, appId, javascriptKey] = process.argv.slice(2);
Parse.initialize(appId, javascriptKey);
Parse.serverURL = serverUrl;
Parse.User.enableUnsafeCurrentUser();

const password = 'correct horse';

// The Parse.Error code of a refused promise.
async function codeOf(promise) {
  try {
    await promise;
  } catch (error) {
    assert.ok(error instanceof Parse.Error, `not a Parse.Error: ${error}`);
    return error.code;
  }
  assert.fail('the request was not refused');
}

// The game's own error inside a cloud function's 141.
async function gameCodeOf(promise) {
  try {
    await promise;
  } catch (error) {
    assert.equal(error.code, Parse.Error.SCRIPT_FAILED);
    return JSON.parse(error.message).code;
  }
  assert.fail('the function was not refused');
}

const ids = (objects) => objects.map((o) => o.id).sort();

// Users made once, signed in again where a test needs one of them.
const accounts = {};
async function account(name, email) {
  if (!accounts[name]) {
    const user = await Parse.User.signUp(name, password, email ? { email } : {});
    accounts[name] = { id: user.id, token: user.getSessionToken() };
  }
  return Parse.User.become(accounts[name].token);
}

test('sign-up, current user, log-out, log-in and become', async () => {
  const ann = await Parse.User.signUp('ann', password, { email: 'ann@example.com' });
  accounts.ann = { id: ann.id, token: ann.getSessionToken() };
  assert.match(ann.getSessionToken(), /^r:/);
  assert.equal(Parse.User.current().id, ann.id);

  await Parse.User.logOut();
  assert.equal(Parse.User.current(), null);
  assert.equal(await codeOf(Parse.User.become(ann.getSessionToken())), Parse.Error.INVALID_SESSION_TOKEN);

  const again = await Parse.User.logIn('ann', password);
  assert.equal(again.id, ann.id);
  assert.equal(again.get('email'), 'ann@example.com');
  accounts.ann.token = again.getSessionToken();

  const became = await Parse.User.become(accounts.ann.token);
  assert.equal(became.get('username'), 'ann');
  assert.equal(Parse.User.current().id, ann.id);
});

test('refusals arrive as Parse.Error codes', async () => {
  await account('ann', 'ann@example.com');
  const cases = [
    ['user name taken', () => Parse.User.signUp('ann', password), Parse.Error.USERNAME_TAKEN],
    ['e-mail taken', () => Parse.User.signUp('ann2', password, { email: 'ann@example.com' }), Parse.Error.EMAIL_TAKEN],
    ['wrong password', () => Parse.User.logIn('ann', 'wrong'), Parse.Error.OBJECT_NOT_FOUND],
    ['unknown user', () => Parse.User.logIn('nobody', password), Parse.Error.OBJECT_NOT_FOUND],
    ['unknown session', () => Parse.User.become('r:0123456789abcdef'), Parse.Error.INVALID_SESSION_TOKEN],
    ['reset without an e-mail', () => Parse.User.requestPasswordReset(''), Parse.Error.EMAIL_MISSING],
    ['reset of an unknown e-mail', () => Parse.User.requestPasswordReset('x@example.com'), Parse.Error.EMAIL_NOT_FOUND],
    ['object of another class', () => new Parse.Query('Match').get('abcdefghij'), Parse.Error.OBJECT_NOT_FOUND],
  ];
  for (const [name, run, code] of cases) assert.equal(await codeOf(run()), code, name);
  await Parse.User.requestPasswordReset('ann@example.com');
});

test('a user changes himself and nobody else', async () => {
  await account('bob', 'bob@example.com');
  const ann = await account('ann', 'ann@example.com');
  ann.set('country', 'FR');
  ann.set('displayName', 'Annie');
  await ann.save();
  const fetched = await new Parse.Query(Parse.User).get(ann.id);
  assert.equal(fetched.get('country'), 'FR');
  assert.equal(fetched.get('displayName'), 'Annie');

  ann.set('coins', 1000000);
  assert.equal(await codeOf(ann.save()), Parse.Error.OPERATION_FORBIDDEN);
  ann.revert();

  const bob = await new Parse.Query(Parse.User).get(accounts.bob.id);
  assert.equal(bob.get('email'), undefined);
  bob.set('country', 'XX');
  assert.equal(await codeOf(bob.save()), Parse.Error.OPERATION_FORBIDDEN);
  assert.equal((await new Parse.Query(Parse.User).get(accounts.bob.id)).get('country'), undefined);
});

test('friend rows: save, saveAll through a batch, query, destroyAll', async () => {
  await account('carl');
  await account('dora');
  await account('bob', 'bob@example.com');
  const ann = await account('ann', 'ann@example.com');
  const Friend = Parse.Object.extend('UserFriend');
  const friend = (id) => new Friend({ user1: ann, user2: Parse.User.createWithoutData(id) });

  const first = await friend(accounts.bob.id).save();
  assert.ok(first.id);
  const more = await Parse.Object.saveAll([friend(accounts.carl.id), friend(accounts.dora.id)]);
  assert.equal(more.length, 2);
  assert.ok(more.every((f) => f.id));

  // Each sub-request of a batch passes the checks it would pass alone: a second row for bob
  // and one for oneself are refused (the SDK reports the first refusal).
  assert.equal(await codeOf(Parse.Object.saveAll([friend(accounts.bob.id), friend(ann.id)])), Parse.Error.VALIDATION_ERROR);

  const mine = await new Parse.Query('UserFriend').include('user2').find();
  assert.deepEqual(ids(mine), ids([first, ...more]));
  assert.deepEqual(mine.map((f) => f.get('user2').get('username')).sort(), ['bob', 'carl', 'dora']);

  await Parse.Object.destroyAll(more);
  assert.deepEqual(ids(await new Parse.Query('UserFriend').find()), [first.id]);
});

test('queries with every operator answer what the SDK filters locally', async () => {
  await account('ann', 'ann@example.com');
  const all = await new Parse.Query('Music').limit(1000).find();
  assert.ok(all.length > 20, `seeded songs: ${all.length}`);
  const carols = await new Parse.Query('Playlist').equalTo('label', 'carols').first();
  assert.ok(carols);
  const sample = all[3];
  const musicQuery = () => new Parse.Query('Music').limit(1000);
  const inCarols = (m) => m.get('playlist').id === carols.id;
  const title = (m) => m.get('title');
  const cases = [
    ['$ne', (q) => q.notEqualTo('artist', sample.get('artist')), (m) => m.get('artist') !== sample.get('artist')],
    ['$ne of a pointer', (q) => q.notEqualTo('playlist', carols), (m) => !inCarols(m)],
    ['$nin', (q) => q.notContainedIn('title', [title(all[0]), title(all[1])]), (m) => ![title(all[0]), title(all[1])].includes(title(m))],
    ['$in', (q) => q.containedIn('title', [title(all[0]), 'none']), (m) => title(m) === title(all[0])],
    ['$exists', (q) => q.exists('artist'), () => true],
    ['$exists false', (q) => q.doesNotExist('artist'), () => false],
    ['startsWith', (q) => q.startsWith('title', 'The'), (m) => title(m).startsWith('The')],
    ['endsWith', (q) => q.endsWith('title', 'e'), (m) => title(m).endsWith('e')],
    ['contains with regex characters', (q) => q.contains('title', 'a (b'), (m) => title(m).includes('a (b')],
    ['contains', (q) => q.contains('title', 'in'), (m) => title(m).includes('in')],
    ['matches with options', (q) => q.matches('title', /^[aeiou].*[aeiou]$/i), (m) => /^[aeiou].*[aeiou]$/i.test(title(m))],
    ['$inQuery', (q) => q.matchesQuery('playlist', new Parse.Query('Playlist').equalTo('label', 'carols')), inCarols],
    ['$notInQuery', (q) => q.doesNotMatchQuery('playlist', new Parse.Query('Playlist').equalTo('label', 'carols')), (m) => !inCarols(m)],
    ['$select', (q) => q.matchesKeyInQuery('artist', 'artist', new Parse.Query('Music').equalTo('playlist', carols)),
      (m) => all.some((o) => inCarols(o) && o.get('artist') === m.get('artist'))],
    ['$dontSelect', (q) => q.doesNotMatchKeyInQuery('artist', 'artist', new Parse.Query('Music').equalTo('playlist', carols)),
      (m) => !all.some((o) => inCarols(o) && o.get('artist') === m.get('artist'))],
  ];
  for (const [name, narrow, keep] of cases) {
    const expected = ids(all.filter(keep));
    assert.deepEqual(ids(await narrow(musicQuery()).find()), expected, name);
  }
  const and = Parse.Query.and(musicQuery().startsWith('title', 'The'), musicQuery().equalTo('playlist', carols));
  assert.deepEqual(ids(await and.find()), ids(all.filter((m) => title(m).startsWith('The') && inCarols(m))), '$and');
  const or = Parse.Query.or(musicQuery().equalTo('title', title(all[0])), musicQuery().equalTo('title', title(all[5])));
  assert.deepEqual(ids(await or.find()), ids([all[0], all[5]]), '$or');

  const playlists = await new Parse.Query('Playlist').find();
  for (const anims of [['bells'], [playlists[0].get('anims')[0]], ['bells', 'none']]) {
    const expected = playlists.filter((p) => anims.every((a) => p.get('anims').includes(a)));
    assert.deepEqual(ids(await new Parse.Query('Playlist').containsAll('anims', anims).find()), ids(expected), `$all ${anims}`);
  }
  const users = new Parse.Query(Parse.User);
  assert.deepEqual((await users.exists('country').find()).map((u) => u.get('username')), ['ann'], '$exists on users');

  assert.equal(await musicQuery().count(), all.length);
  assert.equal(await musicQuery().equalTo('playlist', carols).count(), all.filter(inCarols).length);
  const firstTitle = await musicQuery().ascending('title').first();
  assert.equal(title(firstTitle), all.map(title).sort()[0]);

  const [selected] = await musicQuery().equalTo('objectId', sample.id).select('title').find();
  assert.equal(selected.get('title'), title(sample));
  assert.equal(selected.get('artist'), undefined);
  assert.ok(selected.createdAt);
});

test("cloud functions of the game, with their errors, and include two levels deep", async () => {
  await account('bob', 'bob@example.com');
  const ann = await account('ann', 'ann@example.com');
  assert.equal((await Parse.Cloud.run('hello')).message, 'hello');
  const me = await Parse.Cloud.run('me');
  assert.equal(me.objectId, ann.id);
  assert.equal(me.username, 'ann');
  assert.ok(me.lives, JSON.stringify(me));

  assert.equal(await gameCodeOf(Parse.Cloud.run('createFriendMatch', { friend: { user: ann.id } })), 308);
  assert.equal(await gameCodeOf(Parse.Cloud.run('createFriendMatch', { friend: { user: 'nobody0000' } })), 104);
  const match = await Parse.Cloud.run('createFriendMatch', { friend: { user: accounts.bob.id } });
  const matchId = match.objectId ?? match.match?.objectId;
  assert.ok(matchId, JSON.stringify(match));
  assert.equal(await gameCodeOf(Parse.Cloud.run('choosePlaylist', { matchId, playlistId: 'none000000' })), 106);
  const carols = await new Parse.Query('Playlist').equalTo('label', 'carols').first();
  const round = await Parse.Cloud.run('choosePlaylist', { matchId, playlistId: carols.id });
  const roundId = round.objectId ?? round.round?.objectId;
  assert.ok(roundId, JSON.stringify(round));
  assert.equal(await gameCodeOf(Parse.Cloud.run('endRound', { roundId, answers: [] })), 306);
  assert.equal(await codeOf(Parse.Cloud.run('noSuchFunction')), Parse.Error.SCRIPT_FAILED);

  const stored = await new Parse.Query('Round').include('questions.music').get(roundId);
  const questions = stored.get('questions');
  assert.equal(questions.length, 5);
  for (const question of questions) {
    assert.ok(question.get('music').get('title'), 'a question with its music');
    assert.equal(question.get('music').get('playlist').id, carols.id);
  }
  const pointers = questions.slice(0, 2).map((q) => q.toPointer());
  const withBoth = await new Parse.Query('Round').containsAll('questions', pointers).find();
  assert.deepEqual(ids(withBoth), [roundId]);

  await Parse.User.logOut();
  assert.equal(await gameCodeOf(Parse.Cloud.run('me')), 105);
});

test('installations are created and updated through their class', async () => {
  const installation = new Parse.Installation();
  installation.set({ deviceType: 'android', deviceToken: 'token-1', appVersion: '1.0' });
  await installation.save();
  assert.ok(installation.id);
  installation.set('badge', 3);
  await installation.save();
  const again = new Parse.Installation();
  again.set({ deviceType: 'android', deviceToken: 'token-1' });
  await again.save();
  assert.equal(again.id, installation.id, 'a known device token names its installation');
  const noType = new Parse.Installation();
  noType.set({ deviceToken: 'token-2' });
  assert.equal(await codeOf(noType.save()), 135);
  const forbidden = new Parse.Installation();
  forbidden.set({ deviceType: 'ios', coins: 5 });
  assert.equal(await codeOf(forbidden.save()), Parse.Error.OPERATION_FORBIDDEN);
});

test('the configured parameters', async () => {
  const config = await Parse.Config.get();
  assert.equal(config.get('welcome'), 'hello from the compatibility test');
});

// What the SDK does not show: the raw wire.
async function raw(request) {
  const { port, hostname } = new URL(serverUrl);
  return new Promise((resolve, reject) => {
    const socket = net.connect(Number(port), hostname, () => socket.end(request));
    let answer = '';
    socket.on('data', (chunk) => (answer += chunk));
    socket.on('end', () => resolve(answer));
    socket.on('error', reject);
  });
}

test('the wire: keys, an empty POST, file types', async () => {
  const path = new URL(serverUrl).pathname;
  const sdkBody = (key) => JSON.stringify({ _method: 'GET', _ApplicationId: appId, _JavaScriptKey: key });
  const post = (body) =>
    `POST ${path}/classes/Playlist HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\nContent-Length: ${Buffer.byteLength(body)}\r\nConnection: close\r\n\r\n${body}`;
  assert.match(await raw(post(sdkBody(javascriptKey))), /^HTTP\/1\.1 200 /);
  assert.match(await raw(post(sdkBody('wrong-key'))), /^HTTP\/1\.1 401 /);

  // Parse's own log-out example: a POST with neither body nor length, answered at once.
  const { token } = accounts.bob;
  const logOut = await raw(
    `POST ${path}/logout HTTP/1.1\r\nHost: x\r\nX-Parse-Application-Id: ${appId}\r\n` +
      `X-Parse-Javascript-Key: ${javascriptKey}\r\nX-Parse-Session-Token: ${token}\r\nConnection: close\r\n\r\n`,
  );
  assert.match(logOut, /^HTTP\/1\.1 200 /);
  assert.equal(await codeOf(Parse.User.become(token)), Parse.Error.INVALID_SESSION_TOKEN);

  const carols = await new Parse.Query('Playlist').equalTo('label', 'carols').first();
  const preview = await fetch(carols.get('preview'));
  assert.equal(preview.status, 200);
  assert.equal(preview.headers.get('content-type'), 'audio/mpeg');
});
