/*
 * Checks the order in which the task list runs, kills and frees tasks by comparing the names its
 * callbacks log. Tasks built by make get a name that proc logs as it is and dtor logs with a
 * leading "~". Each pass() clears the log, runs TaskLoop once and returns what that single pass
 * logged, so an expected list is the exact call order.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/h_task.h"
#include "platform/ee/memory.h"

namespace {

std::vector<std::string> g_log;
TaskRecord* g_spawned;

std::map<TaskRecord*, std::string> g_names;  // task buffers are freed with the task: names live here

// A task with no entry in g_names logs nothing, so a test must name each task it wants to see.
void name_of(TaskRecord* t, const char* what) {
  auto it = g_names.find(t);
  if (it != g_names.end()) g_log.push_back(what + it->second);
}
void proc(TaskRecord* t, u8) { name_of(t, ""); }
void dtor(TaskRecord* t, u8) { name_of(t, "~"); }

TaskRecord* make(TaskRecord* parent, const char* name, TaskRecord** handle = nullptr) {
  TaskRecord* t = __SetTask(parent, proc, dtor, handle);
  // Assigning, not inserting, replaces a dead task's stale name if its address is reused.
  g_names[t] = name;
  return t;
}

void spawning(TaskRecord* t, u8) {
  name_of(t, "");
  // The guard limits this to one new task per test; without it, each pass would add another "new".
  if (!g_spawned) g_spawned = make(nullptr, "new");
}

class TaskList : public ::testing::Test {
 protected:
  void SetUp() override {
    ee_memory_init();
    InitTask();
    g_log.clear();
    g_spawned = nullptr;
    // The root's callback logs nothing, which keeps it out of the expected lists.
    root = SetRootTask([](TaskRecord*, u8) {}, nullptr);
  }
  void TearDown() override {
    // Kill everything and let two passes free it.
    g_names.clear();
    // The link is read after KillTask returns, so this walk relies on the killed record staying
    // readable until a later pass.
    for (TaskRecord* t = GlobalTaskWork.head.next; t; t = t->next) KillTask(t);
    g_log.clear();
    TaskLoop();
    TaskLoop();
    TaskLoop();
  }
  std::vector<std::string> pass() {
    g_log.clear();
    TaskLoop();
    return g_log;
  }
  TaskRecord* root = nullptr;
};
using Names = std::vector<std::string>;

TEST_F(TaskList, RootOnlyOnceAndNullProcRefused) {
  EXPECT_NE(root, nullptr);
  EXPECT_EQ(SetRootTask(proc, nullptr), nullptr);
  EXPECT_EQ(__SetTask(nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(TaskList, RunsInInsertionOrderOncePerPass) {
  make(root, "a");
  make(root, "b");
  EXPECT_EQ(pass(), (Names{"a", "b"}));
  EXPECT_EQ(pass(), (Names{"a", "b"}));
}

TEST_F(TaskList, ATaskCreatedBehindTheRunningOneRunsInTheSamePass) {
  TaskRecord* s = __SetTask(root, spawning, nullptr, nullptr);
  g_names[s] = "spawner";
  EXPECT_EQ(pass(), (Names{"spawner", "new"}));
  EXPECT_EQ(pass(), (Names{"spawner", "new"}));
}

TEST_F(TaskList, KillRunsTheDestructorThenFreesAndClearsTheHandle) {
  TaskRecord* handle = nullptr;
  handle = make(root, "k", &handle);
  make(root, "other");
  EXPECT_EQ(pass(), (Names{"k", "other"}));
  KillTask(handle);
  KillTask(handle);  // the same as once
  // The destructor takes the place of proc in this pass, and the handle stays set until the next
  // one.
  EXPECT_EQ(pass(), (Names{"~k", "other"}));
  EXPECT_NE(handle, nullptr);
  KillTask(handle);  // dead: no change
  EXPECT_EQ(pass(), (Names{"other"}));
  EXPECT_EQ(handle, nullptr);
}

TEST_F(TaskList, KillingAParentKillsItsChildrenPassByPass) {
  TaskRecord* p = make(root, "p");
  TaskRecord* c = make(p, "c");
  make(c, "g");
  make(nullptr, "orphan");
  EXPECT_EQ(pass(), (Names{"p", "c", "g", "orphan"}));
  KillTask(p);
  // One kill reaches child and grandchild within a single pass, while the task with a null parent
  // keeps running.
  EXPECT_EQ(pass(), (Names{"~p", "~c", "~g", "orphan"}));
  EXPECT_EQ(pass(), (Names{"orphan"}));
}

TEST_F(TaskList, TheLastTaskDyingEndsThePass) {
  TaskRecord* only = make(root, "only");
  KillTask(only);
  EXPECT_EQ(pass(), (Names{"~only"}));
  // Bit 0 must differ after one more pass, even one that logs nothing.
  u8 parity = GlobalTaskWork.flags & 1;
  EXPECT_EQ(pass(), Names{});
  EXPECT_NE(GlobalTaskWork.flags & 1, parity);
  TaskRecord* again = make(root, "again");  // inserted after the root again
  EXPECT_EQ(pass(), (Names{"again"}));
  (void)again;
}

}  // namespace
