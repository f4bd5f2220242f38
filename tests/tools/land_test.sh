#!/usr/bin/env bash
# scripts/land on a scratch repository: a branch that deletes a file outside its --allow paths is
# refused whole; one that deletes only what it names lands; a failing --check puts main back; a
# branch landed before lands again with only its new commits.
set -euo pipefail
land="$(cd "$(dirname "$0")/../.." && pwd)/scripts/land"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
git init -q -b main .
git config user.email t@example.invalid
git config user.name t
mkdir -p src/a src/b
echo 1 >src/a/keep.cpp; echo 2 >src/a/pending.cpp; echo 3 >src/b/other.cpp
git add -A; git commit -qm base

git checkout -qb work
echo 4 >src/a/new.cpp; git add -A; git commit -qm "add"
git rm -q src/a/pending.cpp src/b/other.cpp; git commit -qm "remove"
git checkout -q main

fail() { echo "FAIL: $*"; exit 1; }
out=$("$land" work --allow src/a 2>&1) && fail "a deletion outside --allow landed"
grep -q "deletes src/b/other.cpp" <<<"$out" || fail "the refusal does not name the file: $out"
[ "$(git rev-list --count HEAD)" = 1 ] || fail "main moved on a refusal"

"$land" work --allow src/a/pending.cpp --allow src/b/other.cpp --check 'false' >/dev/null 2>&1 &&
  fail "a failing check landed"
[ "$(git rev-list --count HEAD)" = 1 ] || fail "main was not put back after a failing check"
[ -f src/b/other.cpp ] || fail "the work tree was not put back"

"$land" work --allow src/a/pending.cpp --allow src/b --check 'test -f src/a/new.cpp' >/dev/null ||
  fail "an allowed branch was refused"
[ "$(git rev-list --count HEAD)" = 3 ] || fail "not every commit landed"
[ ! -e src/b/other.cpp ] || fail "the allowed deletion did not land"

# Work goes on on the landed branch: landing it again picks only the new commit.
git checkout -q work
echo 5 >src/a/more.cpp; git add -A; git commit -qm "more"
git checkout -q main
"$land" work --allow src/a/pending.cpp --allow src/b >/dev/null || fail "a branch landed before was refused"
[ "$(git rev-list --count HEAD)" = 4 ] || fail "landing again did not pick just the new commit"
[ -f src/a/more.cpp ] || fail "the new commit did not land"
echo "1 passed, 0 failed"
