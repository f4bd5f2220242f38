// Unlocking a pipeline: the node graph is checked and sorted with the head first, the clusters each
// node sees are worked out with the packet slot each lives in, everything the unlocked pipeline
// keeps is packed into its one super block, and the node definitions' init methods run.
#include <cstring>
#include <vector>

#include "engine/core/rwerror.h"
#include "engine/core/rwmemory.h"
#include "engine/ps2/p2core.h"

namespace {

// Turns an editable node graph into its run-time form. RxLockedPipeUnlock validates the pipeline
// and sorts the nodes so that edges run from lower to higher index. chaseAndBuild then works on
// one shared Chase record: needs travel upstream, continuity is marked, connected uses are grouped
// into scopes, and scopes receive packet slots. Each pass reads what the earlier ones left in the
// lists, so their order is fixed. The results go into one zeroed block that replaces the editing
// layout, and a failure in the init or config methods puts the editing layout back.
constexpr RwUInt32 kHint = 0x40409;

// ---------------------------------------------------------------- topological sort

struct SortState {
  RxPipeline* pipeline;
  // The place the next sorted node goes to; places below it are final.
  RwUInt32 next;
};

// Exchanges two nodes without changing the graph: if 1 and 3 trade places, an edge to 1 becomes an
// edge to 3 and the reverse. p->entryPoint is not adjusted here.
void swapNodes(RxPipeline* p, RwUInt32 a, RwUInt32 b) {
  if (a == b) return;
  RxPipelineNode* na = &p->nodes[a];
  RxPipelineNode* nb = &p->nodes[b];
  // Records, output arrays and sort records move together; each record keeps the arrays of its place.
  RwUInt32* oa = na->outputs;
  RwUInt32* ob = nb->outputs;
  RxPipelineNodeTopSortData* sa = na->topSortData;
  RxPipelineNodeTopSortData* sb = nb->topSortData;
  RxPipelineNode t = *na;
  *na = *nb;
  *nb = t;
  na->outputs = oa;
  nb->outputs = ob;
  na->topSortData = sa;
  nb->topSortData = sb;
  // Exchanges the full rxNODEMAXOUTPUTS entries, so both arrays need that length whatever
  // numOutputs says.
  for (RwUInt32 j = 0; j < rxNODEMAXOUTPUTS; ++j) {
    RwUInt32 x = oa[j];
    oa[j] = ob[j];
    ob[j] = x;
  }
  RxPipelineNodeTopSortData s = *sa;
  *sa = *sb;
  *sb = s;
  for (RwUInt32 i = 0; i < p->numNodes; ++i) {
    RxPipelineNode* n = &p->nodes[i];
    for (RwUInt32 j = 0; j < n->numOutputs; ++j) {
      // The else keeps an edge just changed to b from being changed straight back to a.
      if (n->outputs[j] == a)
        n->outputs[j] = b;
      else if (n->outputs[j] == b)
        n->outputs[j] = a;
    }
  }
}

}  // namespace

void PipelineTallyInputs(RxPipeline* p) {
  // All counts are cleared before any edge is counted, since an edge may lead to a node at any
  // index. Two edges between the same nodes count as two.
  for (RwUInt32 i = 0; i < p->numNodes; ++i) {
    p->nodes[i].topSortData->numIns = 0;
    p->nodes[i].topSortData->numInsVisited = 0;
  }
  for (RwUInt32 i = 0; i < p->numNodes; ++i) {
    RxPipelineNode* n = &p->nodes[i];
    for (RwUInt32 j = 0; j < n->numOutputs; ++j)
      if (n->outputs[j] != rxNOTCONNECTED && n->outputs[j] < p->numNodes) ++p->nodes[n->outputs[j]].topSortData->numIns;
  }
}

// Places a node, then follows its edges depth first. A node is placed only when its last incoming
// edge has been visited, so it lands after all its sources; nodes on a cycle never reach that
// point.
void PipelineTopSort(SortState* state, RwUInt32 index) {
  RxPipeline* p = state->pipeline;
  const RwUInt32 at = state->next++;
  swapNodes(p, index, at);
  RxPipelineNode* n = &p->nodes[at];
  for (RwUInt32 j = 0; j < n->numOutputs; ++j) {
    // Read anew on each turn, because a recursive call may have swapped nodes and renumbered this
    // edge. The node itself stays put, as later swaps only touch places after it.
    RwUInt32 d = n->outputs[j];
    if (d == rxNOTCONNECTED || d >= p->numNodes) continue;
    RxPipelineNodeTopSortData* s = p->nodes[d].topSortData;
    if (++s->numInsVisited == s->numIns) PipelineTopSort(state, d);
  }
}

RxPipeline* PipelineUnlockTopSort(RxPipeline* p) {
  PipelineTallyInputs(p);
  for (RwUInt32 i = 0; i < p->numNodes; ++i) {
    const RwUInt32 ins = p->nodes[i].topSortData->numIns;
    // The entry point must have no incoming edge, and every other node must have at least one.
    if (i == p->entryPoint && ins != 0) {
      rwErrorRecord(E_RX_INVALIDENTRYPOINT);
      return nullptr;
    }
    if (i != p->entryPoint && ins == 0) {
      rwErrorRecord(E_RX_NODEWITHOUTINPUT);
      return nullptr;
    }
  }
  SortState state{p, 0};
  PipelineTopSort(&state, p->entryPoint);
  for (RwUInt32 i = 0; i < p->numNodes; ++i) {
    RxPipelineNodeTopSortData* s = p->nodes[i].topSortData;
    // A cycle leaves nodes unplaced, so next falls short of the node count.
    if (s->numInsVisited != s->numIns || state.next != p->numNodes) {
      rwErrorRecord(E_RX_NODETOPSORTFAILED);
      return nullptr;
    }
  }
  p->entryPoint = 0;
  return p;
}

RwUInt32 PipelineCalcNumUniqueClusters(RxPipeline* p) {
  // Repeated search for the next larger definition address.
  RwUInt32 count = 0;
  // Each round takes the lowest address above the previous one, so duplicates collapse without
  // extra storage: 0x30, 0x10, 0x30 count as 2. Null definitions are skipped.
  const RxClusterDefinition* last = nullptr;
  for (;;) {
    const RxClusterDefinition* best = nullptr;
    for (RwUInt32 i = 0; i < p->numNodes; ++i) {
      const RxIoSpec& io = p->nodes[i].nodeDef->io;
      for (RwUInt32 k = 0; k < io.numClustersOfInterest; ++k) {
        const RxClusterDefinition* d = io.clustersOfInterest[k].clusterDef;
        if (d && (!last || d > last) && (!best || d < best)) best = d;
      }
    }
    if (!best) break;
    ++count;
    last = best;
  }
  return count;
}

// ---------------------------------------------------------------- cluster dependencies

namespace {

// One cluster as seen at one node. The first pass fills in the need; later passes add continuity,
// scope and slot, where -1 means not yet given.
struct ReqEntry {
  RxClusterDefinition* def;
  RwUInt32 req;  // 0 none, 1 required, 2 optional
  // For an input need, the number of incoming edges that may still deliver the cluster;
  // _PropDownElimPath counts it down.
  RwUInt32 pathCount;
  RwInt32 scope;
  RwUInt32 continuity;  // bit j: flows on unchanged through output j
  RwInt32 slot;
  // The node whose request created the entry or made it required, carried along as the need moves
  // upstream.
  RwUInt32 asker;
};

struct ReqList {
  std::vector<ReqEntry> entries;
  // Bit s is set once slot s is taken at this node.
  RwUInt32 usedSlots = 0;
};

// Entries that must share one slot because the cluster flows between them unchanged. Members name
// entries by position, so the lists must not be reordered or shortened once tracing has begun.
struct Scope {
  std::vector<std::pair<RwUInt32, RwUInt32>> members;  // (node, entry)
  RwInt32 mergedInto = -1;
  bool listed = true;
};

struct Chase {
  RxPipeline* p;
  std::vector<ReqList> lists;
  std::vector<Scope> scopes;
  std::vector<RwInt32> scopeList;  // head first
  RwUInt32 slotCount = 0;
};

ReqEntry* findEntry(ReqList& l, const RxClusterDefinition* def) {
  for (ReqEntry& e : l.entries)
    if (e.def == def) return &e;
  return nullptr;
}

// Adds a cluster to a node's list or strengthens the entry already there: required replaces a
// weaker need, and the other fields stay as they were. The returned pointer lasts only until the
// next addition to the same list.
ReqEntry* _ReqAddEntry(ReqList& l, RxClusterDefinition* def, RwUInt32 req, RwUInt32 pathCount, RwUInt32 node) {
  if (ReqEntry* e = findEntry(l, def)) {
    if (req == rxCLREQ_REQUIRED && e->req != rxCLREQ_REQUIRED) {
      e->req = rxCLREQ_REQUIRED;
      e->asker = node;
    }
    return e;
  }
  l.entries.push_back(ReqEntry{def, req, pathCount, -1, 0, -1, node});
  return &l.entries.back();
}

// Tells what one output does to a cluster. A cluster the node lists uses its own place in
// outputClusters; an unlisted one, or an output without that table, falls back to
// allOtherClusters.
RxClusterValid outputState(const RxNodeDefinition* def, RwUInt32 output, const RxClusterDefinition* cluster) {
  const RxOutputSpec& o = def->io.outputs[output];
  for (RwUInt32 k = 0; k < def->io.numClustersOfInterest; ++k)
    if (def->io.clustersOfInterest[k].clusterDef == cluster)
      return o.outputClusters ? o.outputClusters[k] : o.allOtherClusters;
  return o.allOtherClusters;
}

// Notes that one incoming edge cannot deliver the cluster. With two inputs the first call leaves a
// count of 1 and stops; the second removes the entry and continues through the outputs that would
// have passed the cluster on unchanged.
void _PropDownElimPath(Chase& c, RwUInt32 node, const RxClusterDefinition* cluster) {
  ReqList& l = c.lists[node];
  ReqEntry* e = findEntry(l, cluster);
  if (!e) return;
  if (e->pathCount > 0) --e->pathCount;
  if (e->pathCount != 0) return;
  *e = l.entries.back();
  // The last entry has filled the gap, so list order changes here and e must not be used any more.
  l.entries.pop_back();
  const RxPipelineNode& n = c.p->nodes[node];
  for (RwUInt32 j = 0; j < n.numOutputs; ++j) {
    RwUInt32 d = n.outputs[j];
    if (d == rxNOTCONNECTED) continue;
    if (outputState(n.nodeDef, j, cluster) == rxCLVALID_NOCHANGE) _PropDownElimPath(c, d, cluster);
  }
}

RwInt32 _PropagateDependenciesAndKillDeadPaths(Chase& c) {
  RxPipeline* p = c.p;
  // Runs backwards over the sorted nodes, so a destination's list is complete before its sources
  // read it.
  for (RwInt32 i = RwInt32(p->numNodes) - 1; i >= 0; --i) {
    const RwUInt32 ni = RwUInt32(i);
    RxPipelineNode& n = p->nodes[ni];
    const RxIoSpec& io = n.nodeDef->io;
    // Entries are found by definition alone, so a missing or repeated definition ends the pass.
    for (RwUInt32 k = 0; k < io.numClustersOfInterest; ++k) {
      if (!io.clustersOfInterest[k].clusterDef) return E_RX_CLUSTERWITHOUTDEF;
      for (RwUInt32 m = 0; m < k; ++m)
        if (io.clustersOfInterest[m].clusterDef == io.clustersOfInterest[k].clusterDef) return E_RX_CLUSTERLISTEDTWICE;
    }
    const RwUInt32 ins = n.topSortData->numIns;
    for (RwUInt32 j = 0; j < n.numOutputs; ++j) {
      RwUInt32 d = n.outputs[j];
      if (d == rxNOTCONNECTED) continue;
      // Copy: eliminating a path may rewrite the destination's list.
      std::vector<ReqEntry> dest = c.lists[d].entries;
      for (const ReqEntry& e : dest) {
        // NOCHANGE passes the need upstream and VALID satisfies it here. Anything else breaks the
        // path, which is an error for a required cluster and an elimination for an optional one.
        switch (outputState(n.nodeDef, j, e.def)) {
          case rxCLVALID_NOCHANGE:
            _ReqAddEntry(c.lists[ni], e.def, e.req, ins, e.asker);
            break;
          case rxCLVALID_VALID:
            break;
          default:
            if (e.req == rxCLREQ_REQUIRED) return E_RX_INVALIDCLUSTERREQ;
            _PropDownElimPath(c, d, e.def);
            break;
        }
      }
    }
    for (RwUInt32 k = 0; k < io.numClustersOfInterest; ++k) {
      // The node's own needs apply at its input, so they are added even for a cluster that it
      // writes itself. Without a requirements table the value is 0.
      RwUInt32 req = io.inputRequirements ? RwUInt32(io.inputRequirements[k]) : 0u;
      if (req != rxCLREQ_DONTWANT) _ReqAddEntry(c.lists[ni], io.clustersOfInterest[k].clusterDef, req, ins, ni);
    }
  }
  return 0;
}

RwInt32 _ForAllNodeReqsAddOutputClustersAndBuildContinuityBitfields(Chase& c) {
  RxPipeline* p = c.p;
  // Adds clusters that are present without being needed at the input. Going front to back means a
  // destination still holds only its input needs when it is read; in the other direction, clusters
  // it merely produces would spread upstream.
  for (RwUInt32 i = 0; i < p->numNodes; ++i) {
    RxPipelineNode& n = p->nodes[i];
    const RxIoSpec& io = n.nodeDef->io;
    for (RwUInt32 k = 0; k < io.numClustersOfInterest; ++k)
      if (io.clustersOfInterest[k].forcePresent) _ReqAddEntry(c.lists[i], io.clustersOfInterest[k].clusterDef, 0, 0, i);
    for (RwUInt32 j = 0; j < n.numOutputs; ++j) {
      RwUInt32 d = n.outputs[j];
      if (d == rxNOTCONNECTED) continue;
      for (const ReqEntry& e : c.lists[d].entries) {
        RxClusterValid s = outputState(n.nodeDef, j, e.def);
        if (s == rxCLVALID_VALID) {
          _ReqAddEntry(c.lists[i], e.def, 0, 0, i);
        } else if (s == rxCLVALID_NOCHANGE) {
          ReqEntry* mine = _ReqAddEntry(c.lists[i], e.def, 0, 0, i);
          // A cluster passed on through outputs 0 and 2 ends up with 5.
          mine->continuity |= 1u << j;
        }
      }
    }
  }
  return 0;
}

RwInt32 scopeRoot(Chase& c, RwInt32 s) {
  while (c.scopes[RwUInt32(s)].mergedInto >= 0) s = c.scopes[RwUInt32(s)].mergedInto;
  return s;
}

// Moves b's members into a and repoints their entries. The emptied record stays in place, because
// scopes are known by their index.
void _ScopeTraceMerge(Chase& c, RwInt32 a, RwInt32 b) {
  a = scopeRoot(c, a);
  b = scopeRoot(c, b);
  if (a == b) return;
  Scope& sa = c.scopes[RwUInt32(a)];
  Scope& sb = c.scopes[RwUInt32(b)];
  for (auto& m : sb.members) {
    sa.members.push_back(m);
    c.lists[m.first].entries[m.second].scope = a;
  }
  sb.members.clear();
  sb.mergedInto = a;
  sb.listed = false;
}

RwInt32 _TraceClusterScopes(Chase& c) {
  RxPipeline* p = c.p;
  for (RwUInt32 i = 0; i < p->numNodes; ++i) {
    ReqList& l = c.lists[i];
    for (RwUInt32 k = 0; k < l.entries.size(); ++k) {
      // An entry that no earlier node pulled into its scope starts a new one.
      if (l.entries[k].scope >= 0) continue;
      RwInt32 s = RwInt32(c.scopes.size());
      c.scopes.push_back(Scope{});
      c.scopes.back().members.push_back({i, k});
      c.scopeList.insert(c.scopeList.begin(), s);
      l.entries[k].scope = s;
    }
    RxPipelineNode& n = p->nodes[i];
    for (RwUInt32 j = 0; j < n.numOutputs; ++j) {
      RwUInt32 d = n.outputs[j];
      if (d == rxNOTCONNECTED) continue;
      ReqList& dl = c.lists[d];
      for (RwUInt32 k = 0; k < dl.entries.size(); ++k) {
        ReqEntry& de = dl.entries[k];
        // An entry with no input need is not received from upstream, so it stays out of the
        // source's scope.
        if (de.req == rxCLREQ_DONTWANT) continue;
        ReqEntry* mine = findEntry(c.lists[i], de.def);
        if (!mine || !(mine->continuity & (1u << j))) continue;
        if (de.scope < 0) {
          RwInt32 root = scopeRoot(c, mine->scope);
          c.scopes[RwUInt32(root)].members.push_back({d, k});
          de.scope = root;
        } else {
          // Two branches meet here. If node 0 writes a cluster valid to 1 and 2, and both pass it
          // unchanged to 3, node 3 first joins the scope of 1, which is then merged into that of
          // 2.
          _ScopeTraceMerge(c, mine->scope, de.scope);
        }
      }
    }
  }
  return 0;
}

// Gives each scope the lowest slot that is free at every node it touches, so scopes that never
// meet at a node can share one. If those nodes already use slots 0 and 2, used is 5 and the scope
// gets slot 1.
RwInt32 _AssignClusterSlots(Chase& c) {
  RwInt32 highest = -1;
  for (RwInt32 s : c.scopeList) {
    Scope& sc = c.scopes[RwUInt32(s)];
    if (!sc.listed) continue;
    RwUInt32 used = 0;
    for (auto& m : sc.members) used |= c.lists[m.first].usedSlots;
    RwInt32 slot = 0;
    while (slot < 32 && (used & (1u << slot))) ++slot;
    // Slots are tracked in one 32-bit word per node, so a scope that finds all 32 taken is an
    // error.
    if (slot == 32) return E_RX_OUTOFREQROOM;
    for (auto& m : sc.members) {
      c.lists[m.first].entries[m.second].slot = slot;
      c.lists[m.first].usedSlots |= 1u << slot;
    }
    if (slot > highest) highest = slot;
  }
  // Without scopes highest is still -1 and the count becomes 0.
  c.slotCount = RwUInt32(highest + 1);
  return 0;
}

// Reports each definition once, in the order first met, with a running number. With a null cb it
// only counts.
RwInt32 _EnumPipelineClusters(Chase& c, void (*cb)(RxClusterDefinition*, RwUInt32, void*), void* data) {
  std::vector<RxClusterDefinition*> seen;
  for (RwInt32 s : c.scopeList) {
    Scope& sc = c.scopes[RwUInt32(s)];
    if (!sc.listed) continue;
    for (auto& m : sc.members) {
      RxClusterDefinition* d = c.lists[m.first].entries[m.second].def;
      bool known = false;
      for (RxClusterDefinition* x : seen) known |= x == d;
      if (known) continue;
      if (cb) cb(d, RwUInt32(seen.size()), data);
      seen.push_back(d);
    }
  }
  return RwInt32(seen.size());
}

void _MyEnumPipelineClustersCallBack(RxClusterDefinition* def, RwUInt32, void* data) {
  static_cast<std::vector<RxClusterDefinition*>*>(data)->push_back(def);
}

// Bump allocator over the new block (the lasting records of the unlocked pipeline).
struct Mite {
  RwUInt8* at;
  RwUInt8* end;
  void* take(std::size_t bytes) {
    // Rounding to 8 keeps every record at a multiple of 8 from the start of the block.
    bytes = (bytes + 7) & ~std::size_t(7);
    if (at + bytes > end) return nullptr;
    void* r = at;
    at += bytes;
    return r;
  }
};

// The size of the unlocked block for the pipeline as the passes left it.
std::size_t unlockedSize(const Chase& c, RwUInt32 clusters, RwUInt32 reqs) {
  // This has to add up the same pieces, with the same rounding, as the take calls in
  // chaseAndBuild; a record added there but not here makes take run out and return null.
  auto r8 = [](std::size_t b) { return (b + 7) & ~std::size_t(7); };
  const RxPipeline* p = c.p;
  std::size_t size = r8(p->numNodes * sizeof(RxPipelineNode));
  for (RwUInt32 i = 0; i < p->numNodes; ++i) {
    const RxPipelineNode& n = p->nodes[i];
    size += r8(n.numOutputs * sizeof(RwUInt32));
    size += r8(c.slotCount * sizeof(RxPipelineCluster*));
    size += r8((c.slotCount + 1) * sizeof(RwUInt32));
    size += r8(n.nodeDef->io.numClustersOfInterest * sizeof(RwUInt32));
    size += r8((n.nodeDef->pipelineNodePrivateDataSize + 3) & ~3u);
  }
  size += r8(sizeof(RxPacket) + (c.slotCount ? c.slotCount - 1 : 0) * sizeof(RxCluster));
  size += r8(clusters * sizeof(RxPipelineCluster));
  size += r8(reqs * sizeof(RxPipelineRequiresCluster));
  return size;
}

}  // namespace

// Runs the five passes; 0 or the first error. On success the new block is built and handed back.
static RwInt32 chaseAndBuild(RxPipeline* p, void** outBlock, RwUInt32* outSize) {
  Chase c;
  c.p = p;
  c.lists.resize(p->numNodes);
  RwInt32 err = _PropagateDependenciesAndKillDeadPaths(c);
  if (!err) err = _ForAllNodeReqsAddOutputClustersAndBuildContinuityBitfields(c);
  if (!err) err = _TraceClusterScopes(c);
  if (!err) err = _AssignClusterSlots(c);
  // Errors return before p is written, so the pipeline keeps its editing layout.
  if (err) return err;

  std::vector<RxClusterDefinition*> clusters;
  _EnumPipelineClusters(c, _MyEnumPipelineClustersCallBack, &clusters);
  std::vector<RxPipelineRequiresCluster> reqs;
  // Node 0 is the head after sorting. Its required and optional entries become the pipeline's
  // input requirements; entries with no need are left out.
  for (const ReqEntry& e : c.lists.empty() ? std::vector<ReqEntry>{} : c.lists[0].entries)
    if (e.req == rxCLREQ_REQUIRED || e.req == rxCLREQ_OPTIONAL)
      reqs.push_back(RxPipelineRequiresCluster{e.def, RxClusterValidityReq(e.req), RwUInt32(e.slot)});

  const std::size_t size = unlockedSize(c, RwUInt32(clusters.size()), RwUInt32(reqs.size()));
  auto* block = static_cast<RwUInt8*>(RwMalloc(RwUInt32(size), kHint | rwMEMHINTFLAG_RESIZABLE));
  if (!block) {
    rwErrorRecord(E_RW_NOMEM);
    return E_RW_NOMEM;
  }
  // Slots a node does not see rely on this for their null reference and zero continuity, and
  // private data starts out zeroed.
  std::memset(block, 0, size);
  Mite m{block, block + size};
  auto* nodes = static_cast<RxPipelineNode*>(m.take(p->numNodes * sizeof(RxPipelineNode)));
  for (RwUInt32 i = 0; i < p->numNodes; ++i) {
    // A shallow copy: the sort record is dropped and the outputs get an array of their own, so
    // neither points back into the editing layout.
    nodes[i] = p->nodes[i];
    nodes[i].topSortData = nullptr;
    if (nodes[i].numOutputs) {
      nodes[i].outputs = static_cast<RwUInt32*>(m.take(nodes[i].numOutputs * sizeof(RwUInt32)));
      std::memcpy(nodes[i].outputs, p->nodes[i].outputs, nodes[i].numOutputs * sizeof(RwUInt32));
    } else {
      nodes[i].outputs = nullptr;
    }
  }
  auto* packet = static_cast<RxPacket*>(m.take(sizeof(RxPacket) + (c.slotCount ? c.slotCount - 1 : 0) * sizeof(RxCluster)));
  packet->numClusters = RwUInt16(c.slotCount);
  packet->pipeline = p;
  auto* records = static_cast<RxPipelineCluster*>(m.take(clusters.size() * sizeof(RxPipelineCluster)));
  for (std::size_t k = 0; k < clusters.size(); ++k) {
    records[k].clusterRef = clusters[k];
    records[k].creationAttributes = clusters[k]->defaultAttributes;
  }
  auto recordOf = [&](const RxClusterDefinition* d) -> RxPipelineCluster* {
    for (std::size_t k = 0; k < clusters.size(); ++k)
      if (clusters[k] == d) return &records[k];
    return nullptr;
  };
  for (RwUInt32 i = 0; i < p->numNodes; ++i) {
    RxPipelineNode& n = nodes[i];
    const ReqList& l = c.lists[i];
    n.slotClusterRefs = static_cast<RxPipelineCluster**>(m.take(c.slotCount * sizeof(RxPipelineCluster*)));
    n.slotsContinue = static_cast<RwUInt32*>(m.take((c.slotCount + 1) * sizeof(RwUInt32)));
    // Starting from all ones, the AND keeps output j only if every cluster here flows on through
    // it: 3 and 1 give 1. An empty list would leave all bits set, hence the explicit 0 below.
    RwUInt32 all = 0xFFFFFFFFu;
    for (const ReqEntry& e : l.entries) {
      all &= e.continuity;
      if (e.slot >= 0) {
        n.slotClusterRefs[e.slot] = recordOf(e.def);
        n.slotsContinue[1 + e.slot] = e.continuity;
      }
    }
    n.slotsContinue[0] = l.entries.empty() ? 0 : all;
    const RxIoSpec& io = n.nodeDef->io;
    n.inputToClusterSlot = static_cast<RwUInt32*>(m.take(io.numClustersOfInterest * sizeof(RwUInt32)));
    for (RwUInt32 k = 0; k < io.numClustersOfInterest; ++k) {
      // Remains all ones when the node's cluster has no entry in its list.
      RwUInt32 slot = 0xFFFFFFFFu;
      for (const ReqEntry& e : l.entries)
        if (e.def == io.clustersOfInterest[k].clusterDef && e.slot >= 0) slot = RwUInt32(e.slot);
      n.inputToClusterSlot[k] = slot;
    }
    n.privateData = n.nodeDef->pipelineNodePrivateDataSize
                        ? m.take((n.nodeDef->pipelineNodePrivateDataSize + 3) & ~3u)
                        : nullptr;
  }
  // The head node's requirements, sorted by cluster definition.
  auto* req = static_cast<RxPipelineRequiresCluster*>(m.take(reqs.size() * sizeof(RxPipelineRequiresCluster)));
  // Small key and index pairs are sorted in place of the requirement records. The key is the low
  // 32 bits of the definition's address, so with 64-bit pointers the order follows those bits
  // only.
  struct Keyed {
    RwUInt32 key;
    RwUInt32 index;
  };
  std::vector<Keyed> keyed;
  for (RwUInt32 k = 0; k < reqs.size(); ++k)
    keyed.push_back(Keyed{RwUInt32(reinterpret_cast<std::uintptr_t>(reqs[k].clusterDef)), k});
  _rx_rxRadixExchangeSort(keyed.data(), RwUInt32(keyed.size()), sizeof(Keyed), 0, 0, 0xFFFFFFFFu);
  for (RwUInt32 k = 0; k < keyed.size(); ++k) req[k] = reqs[keyed[k].index];

  p->embeddedPacket = packet;
  p->packetNumClusterSlots = c.slotCount;
  p->embeddedPacketState = 0;
  p->numInputRequirements = RwUInt32(reqs.size());
  p->inputRequirements = reqs.empty() ? nullptr : req;
  // The editing array is no longer reachable through p after this, so a caller that may have to go
  // back must save it first.
  p->nodes = nodes;
  *outBlock = block;
  *outSize = RwUInt32(size);
  return 0;
}

RwInt32 _rxChaseDependencies(RxPipeline* p) {
  void* block = nullptr;
  RwUInt32 size = 0;
  // Kept because chaseAndBuild replaces p->nodes on success. Nothing is sorted here, so the nodes
  // must already be in order with numIns tallied.
  RxPipelineNode* editing = p->nodes;
  RwInt32 err = chaseAndBuild(p, &block, &size);
  if (!err) {
    RwFree(block);
    p->nodes = editing;
  }
  return err;
}

RxPipeline* RxLockedPipeUnlock(RxPipeline* p) {
  if (!p) {
    rwErrorRecord(E_RW_NULLP);
    return nullptr;
  }
  if (!p->locked) {
    rwErrorRecord(E_RX_UNLOCKEDPIPE);
    return nullptr;
  }
  if (p->numNodes == 0) {
    p->locked = FALSE;
    return p;
  }
  if (p->entryPoint >= p->numNodes || !p->nodes[p->entryPoint].nodeDef) {
    rwErrorRecord(E_RX_INVALIDENTRYPOINT);
    return nullptr;
  }
  // The passes read nodeDef without checking it, so every node needs one before sorting starts.
  for (RwUInt32 i = 0; i < p->numNodes; ++i)
    if (!p->nodes[i].nodeDef) {
      rwErrorRecord(E_RX_INVALIDENTRYPOINT);
      return nullptr;
    }
  // Reorders the editing nodes in place, so node indices from before the call may no longer match,
  // even if a later step fails.
  if (!PipelineUnlockTopSort(p)) return nullptr;

  void* editingBlock = p->superBlock;
  const RwUInt32 editingBytes = p->superBlockSize;
  RxPipelineNode* editingNodes = p->nodes;
  void* block = nullptr;
  RwUInt32 size = 0;
  RwInt32 err = chaseAndBuild(p, &block, &size);
  if (err) {
    // chaseAndBuild has already recorded the out-of-memory case.
    if (err != E_RW_NOMEM) rwErrorRecord(err);
    p->nodes = editingNodes;
    return nullptr;
  }
  p->superBlock = block;
  p->superBlockSize = size;

  // Definition and node init, last node first; then config, last first.
  RwInt32 initialised = RwInt32(p->numNodes);  // nodes from this index on were initialised
  RwBool ok = TRUE;
  for (RwInt32 i = RwInt32(p->numNodes) - 1; i >= 0 && ok; --i) {
    RxPipelineNode* n = &p->nodes[i];
    RxNodeDefinition* d = n->nodeDef;
    // Each node raises its definition's count, and nodeInit runs only when the count was 0. If
    // nodeInit fails, the count is simply taken back; once it has passed,
    // _rxPipelineNodeDefinitionUnuse gives up the use.
    if (d->InputPipesCnt++ == 0 && d->nodeMethods.nodeInit && !d->nodeMethods.nodeInit(d)) {
      --d->InputPipesCnt;
      ok = FALSE;
      break;
    }
    if (d->nodeMethods.pipelineNodeInit && !d->nodeMethods.pipelineNodeInit(n)) {
      _rxPipelineNodeDefinitionUnuse(d);
      ok = FALSE;
      break;
    }
    // Lowered only after both init steps succeed: with 4 nodes and a failure at node 1 it is 2, so
    // the undo loop covers nodes 2 and 3.
    initialised = i;
  }
  // A separate pass, so every node is initialised before the first config method runs.
  for (RwInt32 i = RwInt32(p->numNodes) - 1; i >= 0 && ok; --i) {
    RxPipelineNode* n = &p->nodes[i];
    if (n->nodeDef->nodeMethods.pipelineNodeConfig && !n->nodeDef->nodeMethods.pipelineNodeConfig(n, p)) ok = FALSE;
  }
  if (!ok) {
    for (RwInt32 i = initialised; i < RwInt32(p->numNodes); ++i) {
      RxPipelineNode* n = &p->nodes[i];
      if (n->nodeDef->nodeMethods.pipelineNodeTerm) n->nodeDef->nodeMethods.pipelineNodeTerm(n);
      _rxPipelineNodeDefinitionUnuse(n->nodeDef);
    }
    // Back to the editing layout: the init data stays with the editing records.
    for (RwUInt32 i = 0; i < p->numNodes; ++i) {
      // The init methods worked on the records in the new block, so the init data found there is
      // copied back before that block is freed.
      editingNodes[i].initializationData = p->nodes[i].initializationData;
      editingNodes[i].initializationDataSize = p->nodes[i].initializationDataSize;
    }
    RwFree(block);
    p->superBlock = editingBlock;
    p->superBlockSize = editingBytes;
    p->nodes = editingNodes;
    // These fields pointed into the block just freed. The pipeline is still locked when the
    // failure is returned.
    p->embeddedPacket = nullptr;
    p->inputRequirements = nullptr;
    p->numInputRequirements = 0;
    p->packetNumClusterSlots = 0;
    return nullptr;
  }
  // Freed only after all init and config methods have succeeded, because until then a failure
  // falls back to it.
  RwFree(editingBlock);
  p->locked = FALSE;
  return p;
}
