// The pipeline engine: its packet heap and record sort, the editing cycle, execution, and the unlock's
// topological sort and cluster slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/core/rwcore.h"
#include "engine/engine_fixture.h"
#include "engine/ps2/p2core.h"

namespace {

using PipeTest = EngineTest;

// ---------------------------------------------------------------- heap

TEST_F(PipeTest, HeapSuperBlockLayoutAndCoalescing) {
  RxHeap* small = RxHeapCreate(100);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->superBlockSize, 1024u);
  RxHeapDestroy(small);

  RxHeap* h = RxHeapCreate(4096);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->entriesUsed, 1u);
  EXPECT_EQ(h->freeBlocks[0].size, 4000u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h->head->start) % 128, 0u);

  void* a = RxHeapAlloc(h, 64);
  void* b = RxHeapAlloc(h, 64);
  void* c = RxHeapAlloc(h, 64);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 32, 0u);
  EXPECT_EQ(h->entriesUsed, 1u);  // the rest after c
  RxHeapFree(h, a);               // neither neighbour free: a new entry
  EXPECT_EQ(h->entriesUsed, 2u);
  RxHeapFree(h, c);  // next (the rest) free: takes over its entry
  EXPECT_EQ(h->entriesUsed, 2u);
  RxHeapFree(h, b);  // both free: one block, one entry fewer
  ASSERT_EQ(h->entriesUsed, 1u);
  EXPECT_EQ(h->freeBlocks[0].size, 4000u);

  RxHeapAlloc(h, 128);
  ASSERT_TRUE(_rxHeapReset(h));
  EXPECT_EQ(h->entriesUsed, 1u);
  EXPECT_EQ(h->freeBlocks[0].size, 4000u);
  EXPECT_FALSE(h->dirty);
  RxHeapDestroy(h);
  RxHeapDestroy(nullptr);
}

struct Rec {
  RwUInt32 tag;
  RwUInt32 key;
};

TEST_F(PipeTest, RadixExchangeSortOrdersByUnsignedKey) {
  // Random keys, with the top bit set in some: sorted ascending, unsigned, records kept whole.
  std::vector<Rec> recs;
  RwUInt32 x = 12345;
  for (RwUInt32 i = 0; i < 300; ++i) {
    x = x * 1103515245u + 12345u;
    recs.push_back(Rec{i, x ^ (i % 7 == 0 ? 0x80000000u : 0)});
  }
  std::vector<Rec> want = recs;
  std::stable_sort(want.begin(), want.end(), [](const Rec& a, const Rec& b) { return a.key < b.key; });
  _rx_rxRadixExchangeSort(recs.data(), RwUInt32(recs.size()), sizeof(Rec), 4, 0, 0xFFFFFFFFu);
  for (size_t i = 0; i < recs.size(); ++i) {
    EXPECT_EQ(recs[i].key, want[i].key) << i;
    if (i) {
      EXPECT_LE(recs[i - 1].key, recs[i].key);
    }
  }

  // Five records: no partitioning, the smallest of the first five moved to the front, insertion sort.
  std::vector<Rec> five = {{0, 9}, {1, 3}, {2, 7}, {3, 3}, {4, 5}};
  _rx_rxRadixExchangeSort(five.data(), 5, sizeof(Rec), 4, 0, 9);
  std::vector<RwUInt32> keys;
  for (auto& r : five) keys.push_back(r.key);
  EXPECT_EQ(keys, (std::vector<RwUInt32>{3, 3, 5, 7, 9}));
  // Among equal smallest keys the later one is the one moved to the front.
  EXPECT_EQ(five[0].tag, 3u);

  // Equal keys change nothing; a record too small for its key and an empty key range sort nothing.
  std::vector<Rec> same = {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}};
  _rx_rxRadixExchangeSort(same.data(), 7, sizeof(Rec), 4, 0, 8);
  for (auto& r : same) EXPECT_EQ(r.key, 4u);
  RwUInt8 bytes[6] = {5, 4, 3, 2, 1, 0};
  _rx_rxRadixExchangeSort(bytes, 2, 3, 0, 0, 0xFFFFFFFFu);
  EXPECT_EQ(bytes[0], 5);
  std::vector<Rec> two = {{0, 2}, {1, 1}};
  _rx_rxRadixExchangeSort(two.data(), 2, sizeof(Rec), 4, 5, 5);
  EXPECT_EQ(two[0].key, 2u);
}

// ---------------------------------------------------------------- pipelines

RxClusterDefinition clA = {"A.csl", 4, 0, "test"};
RxClusterDefinition clB = {"B.csl", 4, 0, "test"};

void* seenObject;
RwBool bodyOk(RxPipelineNode*, const RxPipelineNodeParam* p) {
  seenObject = p->dataParam;
  return TRUE;
}
RwBool bodyFail(RxPipelineNode*, const RxPipelineNodeParam*) { return FALSE; }

const RxClusterValid kPass[2] = {rxCLVALID_NOCHANGE, rxCLVALID_NOCHANGE};
const RxClusterValid kKill[2] = {rxCLVALID_INVALID, rxCLVALID_INVALID};

struct TestDef {
  RxNodeDefinition def{};
  RxClusterRef refs[2]{};
  RxClusterValidityReq reqs[2]{};
  RxOutputSpec outs[2]{};
};

// A definition with the given clusters (and requirements) and outputs that pass or kill them all.
TestDef* makeDef(std::vector<TestDef>& pool, const char* name, std::vector<std::pair<RxClusterDefinition*, RwUInt32>> cl,
                 RwUInt32 outputs, bool kill = false, RxNodeBodyFn body = bodyOk) {
  pool.emplace_back();
  TestDef* t = &pool.back();
  t->def.name = name;
  t->def.nodeMethods.nodeBody = body;
  for (size_t i = 0; i < cl.size(); ++i) {
    t->refs[i].clusterDef = cl[i].first;
    t->reqs[i] = RxClusterValidityReq(cl[i].second);
  }
  for (RwUInt32 j = 0; j < outputs; ++j) t->outs[j] = RxOutputSpec{"out", kill ? kKill : kPass, kill ? rxCLVALID_INVALID : rxCLVALID_NOCHANGE};
  t->def.io = RxIoSpec{RwUInt32(cl.size()), t->refs, t->reqs, outputs, t->outs};
  return t;
}

TEST_F(PipeTest, EditingCycleAndExecution) {
  std::vector<TestDef> pool;
  pool.reserve(8);
  RxPipeline* p = RxPipelineCreate();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(RxLockedPipeAddFragment(p, nullptr, &makeDef(pool, "x", {}, 0)->def, nullptr), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RX_UNLOCKEDPIPE);
  // Empty: unlocking only clears the lock; locking twice changes nothing.
  ASSERT_EQ(RxPipelineLock(p), p);
  ASSERT_EQ(RxPipelineLock(p), p);
  ASSERT_EQ(RxLockedPipeUnlock(p), p);
  EXPECT_FALSE(p->locked);
  EXPECT_EQ(RxLockedPipeUnlock(p), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RX_UNLOCKEDPIPE);

  ASSERT_EQ(RxPipelineLock(p), p);
  TestDef* one = makeDef(pool, "One.csl", {}, 0);
  RwUInt32 first = 99;
  ASSERT_EQ(RxLockedPipeAddFragment(p, &first, &one->def, nullptr), p);
  EXPECT_EQ(first, 0u);
  // A fragment of several nodes joins each to the next by its first output: one without outputs fails
  // and the whole fragment goes again.
  TestDef* two = makeDef(pool, "Two.csl", {}, 1);
  EXPECT_EQ(RxLockedPipeAddFragment(p, nullptr, &two->def, &one->def, &one->def, nullptr), nullptr);
  EXPECT_EQ(p->numNodes, 1u);
  ASSERT_EQ(RxLockedPipeUnlock(p), p);
  EXPECT_EQ(p->packetNumClusterSlots, 0u);
  EXPECT_EQ(p->numInputRequirements, 0u);

  int object = 0;
  EXPECT_EQ(RxPipelineExecute(p, &object, TRUE), p);
  EXPECT_EQ(seenObject, &object);

  RwInt32 index = 5;
  EXPECT_EQ(RxPipelineFindNodeByName(p, "One.csl", nullptr, &index), &p->nodes[0]);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(RxPipelineFindNodeByName(p, "One.csl", &p->nodes[0], &index), nullptr);
  EXPECT_EQ(index, -1);

  void* init = RxPipelineNodeCreateInitData(&p->nodes[0], 24);
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(RxPipelineNodeGetInitData(&p->nodes[0]), init);
  _rxPipelineDestroy(p);

  // The head's body failing makes the execution fail.
  RxPipeline* f = RxPipelineCreate();
  RxPipelineLock(f);
  RxLockedPipeAddFragment(f, nullptr, &makeDef(pool, "Fail.csl", {}, 0, false, bodyFail)->def, nullptr);
  ASSERT_EQ(RxLockedPipeUnlock(f), f);
  EXPECT_EQ(RxPipelineExecute(f, nullptr, TRUE), nullptr);
  _rxPipelineDestroy(f);
}

TEST_F(PipeTest, NodeLimit) {
  std::vector<TestDef> pool;
  pool.reserve(2);
  TestDef* chain = makeDef(pool, "Chain.csl", {}, 1);
  RxPipeline* p = RxPipelineLock(RxPipelineCreate());
  ASSERT_NE(p, nullptr);
  std::vector<RxNodeDefinition*> defs(60, &chain->def);
  ASSERT_EQ(_rxLockedPipeAddFragmentArray(p, nullptr, defs.data(), 60), p);
  std::vector<RxNodeDefinition*> more(5, &chain->def);
  EXPECT_EQ(_rxLockedPipeAddFragmentArray(p, nullptr, more.data(), 5), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RX_TOOMANYNODES);
  EXPECT_EQ(p->numNodes, 60u);
  _rxPipelineDestroy(p);
}

// Builds a locked pipeline of `n` nodes of the given definitions with the given edges (from, output, to).
RxPipeline* graph(std::vector<RxNodeDefinition*> defs, std::vector<std::array<RwUInt32, 3>> edges) {
  RxPipeline* p = RxPipelineLock(RxPipelineCreate());
  for (RxNodeDefinition* d : defs) RxLockedPipeAddFragment(p, nullptr, d, nullptr);
  for (auto& e : edges) RxLockedPipeAddPath(p, &p->nodes[e[0]].outputs[e[1]], &p->nodes[e[2]]);
  return p;
}

TEST_F(PipeTest, UnlockSortsTopologicallyAndChecksTheGraph) {
  std::vector<TestDef> pool;
  pool.reserve(8);
  RxNodeDefinition* h = &makeDef(pool, "Head.csl", {}, 2)->def;
  RxNodeDefinition* m = &makeDef(pool, "Mid.csl", {}, 1)->def;
  RxNodeDefinition* t = &makeDef(pool, "Tail.csl", {}, 0)->def;
  // Added tail, mid, head: head -> mid, head -> tail, mid -> tail. The head is node 2 and the entry.
  RxPipeline* p = graph({t, m, h}, {{2, 0, 1}, {2, 1, 0}, {1, 0, 0}});
  p->entryPoint = 2;
  ASSERT_EQ(RxLockedPipeUnlock(p), p);
  EXPECT_EQ(p->entryPoint, 0u);
  EXPECT_STREQ(p->nodes[0].nodeDef->name, "Head.csl");
  EXPECT_STREQ(p->nodes[1].nodeDef->name, "Mid.csl");
  EXPECT_STREQ(p->nodes[2].nodeDef->name, "Tail.csl");
  EXPECT_EQ(p->nodes[0].outputs[0], 1u);
  EXPECT_EQ(p->nodes[0].outputs[1], 2u);
  EXPECT_EQ(p->nodes[1].outputs[0], 2u);
  // Locking and unlocking again keeps the order.
  RxPipelineLock(p);
  ASSERT_EQ(RxLockedPipeUnlock(p), p);
  EXPECT_STREQ(p->nodes[1].nodeDef->name, "Mid.csl");
  _rxPipelineDestroy(p);

  struct Case {
    std::vector<std::array<RwUInt32, 3>> edges;
    RwUInt32 entry;
    RwInt32 error;
  } cases[] = {
      {{{0, 0, 1}}, 0, E_RX_NODEWITHOUTINPUT},                   // nothing leads to the tail
      {{{0, 0, 1}, {1, 0, 2}, {2, 0, 1}}, 0, E_RX_NODETOPSORTFAILED},  // mid <-> tail
      {{{0, 0, 1}, {1, 0, 0}, {0, 1, 2}}, 0, E_RX_INVALIDENTRYPOINT},   // the entry has an input
      {{{0, 0, 1}, {0, 1, 2}}, 7, E_RX_INVALIDENTRYPOINT},              // no such entry node
  };
  RxNodeDefinition* loop = &makeDef(pool, "Loop.csl", {}, 1)->def;
  for (const Case& c : cases) {
    RxPipeline* q = graph({h, loop, loop}, c.edges);
    q->entryPoint = c.entry;
    EXPECT_EQ(RxLockedPipeUnlock(q), nullptr);
    EXPECT_EQ(TakeError().errorCode, c.error);
    EXPECT_TRUE(q->locked);  // still editable
    _rxPipelineDestroy(q);
  }
}

TEST_F(PipeTest, UnlockAssignsClusterSlots) {
  std::vector<TestDef> pool;
  pool.reserve(8);
  // Two nodes in a chain both using A, the first passing it on: one slot for both; B used by the
  // second alone gets a slot of its own.
  RxNodeDefinition* first = &makeDef(pool, "First.csl", {{&clA, rxCLREQ_REQUIRED}}, 1)->def;
  RxNodeDefinition* second = &makeDef(pool, "Second.csl", {{&clA, rxCLREQ_REQUIRED}, {&clB, rxCLREQ_OPTIONAL}}, 0)->def;
  RxPipeline* p = graph({first, second}, {{0, 0, 1}});
  ASSERT_EQ(RxLockedPipeUnlock(p), p);
  EXPECT_EQ(p->packetNumClusterSlots, 2u);
  EXPECT_EQ(p->nodes[0].inputToClusterSlot[0], p->nodes[1].inputToClusterSlot[0]);
  EXPECT_NE(p->nodes[1].inputToClusterSlot[1], p->nodes[1].inputToClusterSlot[0]);
  EXPECT_EQ(p->embeddedPacket->numClusters, 2u);
  // The head needs both: A required, B optional, sorted by definition.
  ASSERT_EQ(p->numInputRequirements, 2u);
  RxClusterDefinition* lo = std::min(&clA, &clB);
  EXPECT_EQ(p->inputRequirements[0].clusterDef, lo);
  EXPECT_EQ(p->nodes[0].slotsContinue[1 + p->nodes[0].inputToClusterSlot[0]], 1u);
  EXPECT_EQ(RxPipelineExecute(p, nullptr, TRUE), p);
  _rxPipelineDestroy(p);

  // A killed on the way: an error when the second node requires it, dropped when optional.
  RxNodeDefinition* killer = &makeDef(pool, "Killer.csl", {}, 1, true)->def;
  RxPipeline* bad = graph({killer, second}, {{0, 0, 1}});
  EXPECT_EQ(RxLockedPipeUnlock(bad), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RX_INVALIDCLUSTERREQ);
  _rxPipelineDestroy(bad);
  RxNodeDefinition* wantsB = &makeDef(pool, "WantsB.csl", {{&clB, rxCLREQ_OPTIONAL}}, 0)->def;
  RxPipeline* opt = graph({killer, wantsB}, {{0, 0, 1}});
  ASSERT_EQ(RxLockedPipeUnlock(opt), opt);
  EXPECT_EQ(opt->numInputRequirements, 0u);
  _rxPipelineDestroy(opt);

  // A cluster listed twice, or without a definition.
  RxNodeDefinition* twice = &makeDef(pool, "Twice.csl", {{&clA, 1}, {&clA, 1}}, 0)->def;
  RxPipeline* t = graph({twice}, {});
  EXPECT_EQ(RxLockedPipeUnlock(t), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RX_CLUSTERLISTEDTWICE);
  _rxPipelineDestroy(t);
  RxNodeDefinition* none = &makeDef(pool, "None.csl", {{nullptr, 1}}, 0)->def;
  RxPipeline* n = graph({none}, {});
  EXPECT_EQ(RxLockedPipeUnlock(n), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RX_CLUSTERWITHOUTDEF);
  _rxPipelineDestroy(n);
}

int inits, terms, nodeInits;
RwBool countInit(RxPipelineNode*) {
  ++inits;
  return TRUE;
}
void countTerm(RxPipelineNode*) { ++terms; }
RwBool defInit(RxNodeDefinition*) {
  ++nodeInits;
  return TRUE;
}
RwBool refuseInit(RxPipelineNode*) { return FALSE; }

TEST_F(PipeTest, InitMethodsAndUseCounts) {
  std::vector<TestDef> pool;
  pool.reserve(4);
  TestDef* d = makeDef(pool, "Counted.csl", {}, 0);
  d->def.nodeMethods.pipelineNodeInit = countInit;
  d->def.nodeMethods.pipelineNodeTerm = countTerm;
  d->def.nodeMethods.nodeInit = defInit;
  d->def.pipelineNodePrivateDataSize = 10;
  inits = terms = nodeInits = 0;
  RxPipeline* a = graph({&d->def}, {});
  RxPipeline* b = graph({&d->def}, {});
  ASSERT_EQ(RxLockedPipeUnlock(a), a);
  ASSERT_EQ(RxLockedPipeUnlock(b), b);
  EXPECT_EQ(nodeInits, 1);
  EXPECT_EQ(inits, 2);
  EXPECT_EQ(d->def.InputPipesCnt, 2);
  EXPECT_NE(a->nodes[0].privateData, nullptr);
  RxPipelineLock(a);
  EXPECT_EQ(terms, 1);
  EXPECT_EQ(d->def.InputPipesCnt, 1);
  _rxPipelineDestroy(a);
  _rxPipelineDestroy(b);
  EXPECT_EQ(terms, 2);
  EXPECT_EQ(d->def.InputPipesCnt, 0);

  // A refusing node init leaves the pipeline locked and the use count where it was.
  TestDef* r = makeDef(pool, "Refuses.csl", {}, 0);
  r->def.nodeMethods.pipelineNodeInit = refuseInit;
  RxPipeline* c = graph({&r->def}, {});
  EXPECT_EQ(RxLockedPipeUnlock(c), nullptr);
  EXPECT_TRUE(c->locked);
  EXPECT_EQ(r->def.InputPipesCnt, 0);
  _rxPipelineDestroy(c);
}

}  // namespace
