// The pipeline engine: pipeline records, the editing cycle, node initialisation data, execution
// and destruction, and the module's start and stop.
#include "engine/ps2/p2core.h"

#include <cstdarg>
#include <cstring>

#include "engine/core/rwerror.h"
#include "engine/core/rwmemory.h"
#include "engine/core/rwplugin.h"

// Builds and edits pipelines of nodes and runs them on one object at a time. Opening the module
// creates the shared heap, the free list that pipelines come from and the default render state. A
// pipeline must be locked before nodes or paths are added, and locking moves its nodes into one
// large block with room for the node limit. Links between nodes are kept as node indexes, so
// removing a node means renumbering them. Execution refuses a locked or empty pipeline and passes
// its state to the nodes through the global execution context.
RxPipelineGlobals _rxPipelineGlobals;
RxHeap* RxHeapGlobal;
RxExecutionContext _rxExecCtxGlobal;

namespace {

constexpr RwUInt32 kHint = 0x40409;
RwInt32 pipelineModuleOffset = -1;

// The editing layout: the node limit's worth of node records, 32-entry output arrays and sort
// records, in that order.
RwUInt32 editingSize() {
  // The three regions are sized by the node limit and not by the nodes in use, so adding a node
  // never reallocates or moves the others. With a limit of 64 the output arrays alone take 64 * 32
  // * 4 = 8192 bytes.
  const RwUInt32 n = _rxPipelineGlobals.maxNodesPerPipe;
  return RwUInt32(n * sizeof(RxPipelineNode) + n * rxNODEMAXOUTPUTS * sizeof(RwUInt32) +
                  n * sizeof(RxPipelineNodeTopSortData));
}
// Each node owns 32 consecutive entries after the node records, so node 2 starts at entry 64. The
// arithmetic must agree with editingSize and editingSort.
RwUInt32* editingOutputs(void* block, RwUInt32 i) {
  const RwUInt32 n = _rxPipelineGlobals.maxNodesPerPipe;
  return reinterpret_cast<RwUInt32*>(static_cast<RwUInt8*>(block) + n * sizeof(RxPipelineNode)) +
         std::size_t(i) * rxNODEMAXOUTPUTS;
}
RxPipelineNodeTopSortData* editingSort(void* block, RwUInt32 i) {
  const RwUInt32 n = _rxPipelineGlobals.maxNodesPerPipe;
  return reinterpret_cast<RxPipelineNodeTopSortData*>(static_cast<RwUInt8*>(block) + n * sizeof(RxPipelineNode) +
                                                      n * rxNODEMAXOUTPUTS * sizeof(RwUInt32)) +
         i;
}

void pipelineError(RwInt32 code) { rwErrorRecord(code); }

// Appends one node at the end of the editing block. The checks come before anything is written, so
// a refused definition leaves the pipeline as it was. Room for the node itself is the caller's to
// check.
RwBool _NodeCreate(RxPipeline* p, RxNodeDefinition* def) {
  if (def->io.numOutputs > rxNODEMAXOUTPUTS) {
    pipelineError(E_RX_TOOMANYOUTPUTS);
    return FALSE;
  }
  if (def->io.numClustersOfInterest > rxNODEMAXCLUSTERSOFINTEREST) {
    pipelineError(E_RX_TOOMANYCLUSTERS);
    return FALSE;
  }
  if (def->io.numOutputs >= _rxPipelineGlobals.maxNodesPerPipe) {
    pipelineError(E_RX_TOOMANYNODES);
    return FALSE;
  }
  const RwUInt32 i = p->numNodes;
  RxPipelineNode* node = &p->nodes[i];
  std::memset(node, 0, sizeof *node);
  node->nodeDef = def;
  node->numOutputs = def->io.numOutputs;
  node->outputs = editingOutputs(p->superBlock, i);
  // All 32 entries are marked, not just numOutputs of them, because a zero would read as a link to
  // node 0.
  for (RwUInt32 j = 0; j < rxNODEMAXOUTPUTS; ++j) node->outputs[j] = rxNOTCONNECTED;
  node->topSortData = editingSort(p->superBlock, i);
  std::memset(node->topSortData, 0, sizeof *node->topSortData);
  ++p->numNodes;
  return TRUE;
}

// Only allocated definitions are freed, and only once no node is counted as using them.
void freeEditableDefinition(RxNodeDefinition* def) {
  if (def && def->editable && def->InputPipesCnt == 0) RwFree(def);
}

// Removes node `index` (the pipeline is locked, editing layout).
void PipelineNodeDestroy(RxPipelineNode* node, RxPipeline* p) {
  RxNodeDefinition* def = node->nodeDef;
  const RwUInt32 index = RwUInt32(node - p->nodes);
  // Nodes of an unlocked pipeline still hold a use of their definition and have a term method to
  // run. Locking has already done both for a locked one, so that branch must not repeat them.
  if (!p->locked) {
    if (def) {
      if (def->nodeMethods.pipelineNodeTerm) def->nodeMethods.pipelineNodeTerm(node);
      _rxPipelineNodeDefinitionUnuse(def);
      freeEditableDefinition(def);
    }
    if (node->initializationData) RwFree(node->initializationData);
    std::memset(node, 0, sizeof *node);
  } else {
    if (node->initializationData) RwFree(node->initializationData);
    node->initializationData = nullptr;
    freeEditableDefinition(def);
    if (index + 1 < p->numNodes) {
      for (RwUInt32 k = index; k + 1 < p->numNodes; ++k) {
        RxPipelineNode* to = &p->nodes[k];
        *to = p->nodes[k + 1];
        // The record copy brought along the pointers of slot k + 1, so they are set back to slot
        // k's own array and sort record before the contents are copied.
        to->outputs = editingOutputs(p->superBlock, k);
        std::memcpy(to->outputs, editingOutputs(p->superBlock, k + 1), rxNODEMAXOUTPUTS * sizeof(RwUInt32));
        to->topSortData = editingSort(p->superBlock, k);
        *to->topSortData = *editingSort(p->superBlock, k + 1);
      }
    }
    // Links are renumbered to follow the shift. If node 1 of four is removed, nodes 2 and 3 become
    // 1 and 2, an output of 3 becomes 2 and an output of 1 becomes not connected. The loop stops
    // before the last slot, which is now a leftover copy.
    for (RwUInt32 k = 0; k + 1 < p->numNodes; ++k) {
      RxPipelineNode* n = &p->nodes[k];
      for (RwUInt32 j = 0; j < n->numOutputs; ++j) {
        if (n->outputs[j] == rxNOTCONNECTED) continue;
        if (n->outputs[j] == index)
          n->outputs[j] = rxNOTCONNECTED;
        else if (n->outputs[j] > index)
          --n->outputs[j];
      }
    }
    std::memset(&p->nodes[p->numNodes - 1], 0, sizeof(RxPipelineNode));
  }
  --p->numNodes;
}

}  // namespace

void _rxPipelineNodeDefinitionUse(RxNodeDefinition* def) { ++def->InputPipesCnt; }
void _rxPipelineNodeDefinitionUnuse(RxNodeDefinition* def) {
  // The nodeTerm method runs when the last use is given up. The first test keeps the count from
  // going below zero.
  if (def->InputPipesCnt > 0 && --def->InputPipesCnt == 0 && def->nodeMethods.nodeTerm) def->nodeMethods.nodeTerm(def);
}

// ---------------------------------------------------------------- module

RwBool _rwPipeAttach() { return TRUE; }

void* _rwRenderPipelineOpen(void* instance, RwInt32 offset, RwInt32) {
  pipelineModuleOffset = offset;
  return _rxPipelineOpen() ? instance : nullptr;
}

void* _rwRenderPipelineClose(void* instance, RwInt32, RwInt32) {
  _rxPipelineClose();
  return instance;
}

RwBool _rxPipelineOpen() {
  // Opening twice without a close fails and leaves the running module untouched.
  if (_rxPipelineGlobals.started) return FALSE;
  RxHeapGlobal = RxHeapCreate(4096);
  if (!RxHeapGlobal) return FALSE;
  _rxPipelineGlobals.pipelineFreeList = RwFreeListCreate(sizeof(RxPipeline), 64, 4, kHint);
  if (!_rxPipelineGlobals.pipelineFreeList) {
    RxHeapDestroy(RxHeapGlobal);
    RxHeapGlobal = nullptr;
    return FALSE;
  }
  _rxPipelineGlobals.maxNodesPerPipe = rxPIPELINEMAXNODES;
  // The flag must still be FALSE here, since the next call fills in the default values only while
  // the module is not started. Once started it copies them instead.
  _rxPipelineGlobals.started = FALSE;
  RxRenderStateVectorSetDefaultRenderStateVector(&_rxPipelineGlobals.defaultRenderState);
  _rxPipelineGlobals.cleared[0] = _rxPipelineGlobals.cleared[1] = 0;
  _rxPipelineGlobals.started = TRUE;
  return TRUE;
}

RwBool _rxPipelineClose() {
  if (_rxPipelineGlobals.started) {
    RwFreeListDestroy(_rxPipelineGlobals.pipelineFreeList);
    _rxPipelineGlobals.pipelineFreeList = nullptr;
    RxHeapDestroy(RxHeapGlobal);
    RxHeapGlobal = nullptr;
    _rxPipelineGlobals.started = FALSE;
  }
  return TRUE;
}

RxRenderStateVector* RxRenderStateVectorSetDefaultRenderStateVector(RxRenderStateVector* v) {
  if (!v) {
    rwErrorRecord(E_RW_NULLP);
    return nullptr;
  }
  // After the start any vector receives a copy of the stored defaults. Before it, only the stored
  // vector itself is accepted, because there is nothing to copy from yet.
  if (_rxPipelineGlobals.started) {
    *v = _rxPipelineGlobals.defaultRenderState;
    return v;
  }
  if (v != &_rxPipelineGlobals.defaultRenderState) {
    rwErrorRecord(RwInt32(0x80000018));
    return nullptr;
  }
  v->Flags = 7;
  v->ShadeMode = 2;
  v->SrcBlend = 5;
  v->DestBlend = 6;
  v->TextureRaster = nullptr;
  v->AddressModeU = 1;
  v->AddressModeV = 1;
  v->FilterMode = 2;
  v->BorderColor = RwRGBA{255, 255, 255, 255};
  v->FogType = 0;
  v->FogColor = RwRGBA{255, 255, 255, 255};
  return v;
}

// ---------------------------------------------------------------- pipelines

RxPipeline* RxPipelineCreate() {
  auto* p = static_cast<RxPipeline*>(
      _rxPipelineGlobals.pipelineFreeList ? RwFreeListAlloc(_rxPipelineGlobals.pipelineFreeList, kHint | 0x30000)
                                          : nullptr);
  if (!p) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  // The zeroed record is an unlocked pipeline with no nodes and no block, which is a valid thing
  // to lock.
  std::memset(p, 0, sizeof *p);
  return p;
}

// Nodes go from the last to the first, so none has to be shifted down. The block is freed after
// them because the node records lie inside it, and the record then returns to the free list.
void _rxPipelineDestroy(RxPipeline* p) {
  if (!p) return;
  while (p->numNodes > 0) PipelineNodeDestroy(&p->nodes[p->numNodes - 1], p);
  p->nodes = nullptr;
  if (p->superBlock) RwFree(p->superBlock);
  p->superBlock = nullptr;
  if (_rxPipelineGlobals.pipelineFreeList) RwFreeListFree(_rxPipelineGlobals.pipelineFreeList, p);
}

RwBool LockPipelineExpandData(RxPipeline* p, RxPipeline* source) {
  // The editing block is always a fresh one: node records copied, outputs into each node's own
  // 32-entry array, sort records zeroed, the unlocked-only fields cleared.
  const RwUInt32 size = editingSize();
  // Nothing in the pipeline has changed at this point, so a failed allocation leaves it usable as
  // it was.
  void* block = RwMalloc(size, kHint | rwMEMHINTFLAG_RESIZABLE);
  if (!block) {
    rwErrorRecord(E_RW_NOMEM);
    return FALSE;
  }
  std::memset(block, 0, size);
  auto* nodes = static_cast<RxPipelineNode*>(block);
  for (RwUInt32 i = 0; i < source->numNodes; ++i) {
    const RxPipelineNode& from = source->nodes[i];
    RxPipelineNode& to = nodes[i];
    to = from;
    to.outputs = editingOutputs(block, i);
    for (RwUInt32 j = 0; j < rxNODEMAXOUTPUTS; ++j) to.outputs[j] = rxNOTCONNECTED;
    // Only numOutputs entries are read, as the source array need not be 32 long. The rest stay not
    // connected.
    if (from.outputs)
      for (RwUInt32 j = 0; j < from.numOutputs; ++j) to.outputs[j] = from.outputs[j];
    to.topSortData = editingSort(block, i);
    to.slotClusterRefs = nullptr;
    to.slotsContinue = nullptr;
    to.privateData = nullptr;
    to.inputToClusterSlot = nullptr;
  }
  // The old block is freed only now because p and source may be the same pipeline, whose nodes
  // were being read from it.
  if (p->superBlock) RwFree(p->superBlock);
  p->superBlock = block;
  p->superBlockSize = size;
  p->nodes = nodes;
  p->embeddedPacket = nullptr;
  p->inputRequirements = nullptr;
  p->numInputRequirements = 0;
  p->packetNumClusterSlots = 0;
  return TRUE;
}

RxPipeline* RxPipelineLock(RxPipeline* p) {
  if (!p) {
    rwErrorRecord(E_RW_NULLP);
    return nullptr;
  }
  // Locking a locked pipeline changes nothing, so the definitions are not given up twice.
  if (p->locked) return p;
  if (!LockPipelineExpandData(p, p)) return nullptr;
  p->locked = TRUE;
  for (RwUInt32 i = 0; i < p->numNodes; ++i) {
    RxPipelineNode* node = &p->nodes[i];
    RxNodeDefinition* def = node->nodeDef;
    if (def) {
      if (def->nodeMethods.pipelineNodeTerm) def->nodeMethods.pipelineNodeTerm(node);
      _rxPipelineNodeDefinitionUnuse(def);
    }
    node->slotClusterRefs = nullptr;
  }
  return p;
}

// Adds count nodes and chains them through output 0 of each. Adding two to a pipeline of three
// makes nodes 3 and 4, sets output 0 of node 3 to 4 and reports 3 as the first index. An empty
// array returns null without recording an error.
RxPipeline* _rxLockedPipeAddFragmentArray(RxPipeline* p, RwUInt32* firstIndex, RxNodeDefinition* const* defs,
                                          RwUInt32 count) {
  if (!p) {
    rwErrorRecord(E_RW_NULLP);
    return nullptr;
  }
  if (!p->locked) {
    pipelineError(E_RX_UNLOCKEDPIPE);
    return nullptr;
  }
  if (count == 0) return nullptr;
  if (p->numNodes + count > _rxPipelineGlobals.maxNodesPerPipe) {
    pipelineError(E_RX_TOOMANYNODES);
    return nullptr;
  }
  const RwUInt32 first = p->numNodes;
  RwBool ok = TRUE;
  for (RwUInt32 k = 0; k < count && ok; ++k) {
    ok = defs[k] && _NodeCreate(p, defs[k]);
    if (ok && k > 0) {
      RxPipelineNode* prev = &p->nodes[first + k - 1];
      // A node followed by another needs at least one output. The last node of the fragment may
      // have none.
      ok = prev->numOutputs > 0 && RxLockedPipeAddPath(p, &prev->outputs[0], &p->nodes[first + k]) != nullptr;
    }
  }
  // A failure part way removes the nodes added so far, so the pipeline gets back its earlier node
  // count.
  if (!ok) {
    while (p->numNodes > first) PipelineNodeDestroy(&p->nodes[p->numNodes - 1], p);
    return nullptr;
  }
  if (firstIndex) *firstIndex = first;
  return p;
}

// The argument list must end with a null definition pointer.
RxPipeline* RxLockedPipeAddFragment(RxPipeline* p, RwUInt32* firstIndex, RxNodeDefinition* first, ...) {
  RxNodeDefinition* defs[rxPIPELINEMAXNODES + 1];
  RwUInt32 count = 0;
  va_list ap;
  va_start(ap, first);
  for (RxNodeDefinition* d = first; d; d = va_arg(ap, RxNodeDefinition*)) {
    // The array holds 65 entries, one over the node maximum, so an overlong list is noticed
    // without writing past the end.
    if (count > rxPIPELINEMAXNODES) break;
    defs[count++] = d;
  }
  va_end(ap);
  // A null or unlocked pipeline is left for the array function, which records the error that fits
  // it.
  if (count > _rxPipelineGlobals.maxNodesPerPipe && p && p->locked) {
    pipelineError(E_RX_TOOMANYNODES);
    return nullptr;
  }
  return _rxLockedPipeAddFragmentArray(p, firstIndex, defs, count);
}

RxPipeline* RxLockedPipeAddPath(RxPipeline* p, RwUInt32* outputEntry, RxPipelineNode* dest) {
  // An output that is already connected is refused, not redirected.
  if (!p || !p->locked || !outputEntry || *outputEntry != rxNOTCONNECTED || !dest) return nullptr;
  if (dest < p->nodes || dest >= p->nodes + p->numNodes || !dest->nodeDef) return nullptr;
  *outputEntry = RwUInt32(dest - p->nodes);
  return p;
}

RxPipelineNode* RxPipelineFindNodeByName(RxPipeline* p, const RwChar* name, RxPipelineNode* start, RwInt32* index) {
  if (p && name && p->numNodes > 0) {
    // The search begins after start, so passing the last match finds the next one. With start at
    // node 2 it begins at node 3.
    RwUInt32 i = start ? RwUInt32(start - p->nodes) + 1 : 0;
    for (; i < p->numNodes; ++i) {
      RxNodeDefinition* def = p->nodes[i].nodeDef;
      if (def && def->name && std::strcmp(def->name, name) == 0) {
        if (index) *index = RwInt32(i);
        return &p->nodes[i];
      }
    }
  }
  if (index) *index = -1;
  return nullptr;
}

void* RxPipelineNodeCreateInitData(RxPipelineNode* node, RwUInt32 size) {
  if (!node) return nullptr;
  // The old data is freed first, so pointers to it go stale even when the new allocation fails.
  if (node->initializationData) RwFree(node->initializationData);
  node->initializationData = nullptr;
  node->initializationDataSize = 0;
  // A size of zero still allocates one byte, so null means failure, while the recorded size stays
  // 0.
  void* block = RwMalloc(size ? size : 1, kHint | 0x30000);
  if (!block) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  std::memset(block, 0, size);
  node->initializationData = block;
  node->initializationDataSize = size;
  return block;
}

void* RxPipelineNodeGetInitData(RxPipelineNode* node) { return node ? node->initializationData : nullptr; }

// ---------------------------------------------------------------- execution

void _rxPacketDestroy(RxPacket* packet) {
  if (!packet || !packet->pipeline) return;
  // State 1 is below the 2 that the execution tests for, so a packet destroyed during the run is
  // not destroyed again after it.
  packet->pipeline->embeddedPacketState = 1;
  for (RwUInt32 i = 0; i < packet->numClusters; ++i) {
    RxCluster* c = &packet->clusters[i];
    if (!c->clusterRef) continue;
    // External data belongs to someone else, so only the cluster's pointer to it is dropped.
    if (c->data && !(c->flags & rxCLFLAGS_EXTERNAL)) RxHeapFree(RxHeapGlobal, c->data);
    c->flags = 0;
    c->stride = 0;
    c->data = nullptr;
    c->numAlloced = 0;
    c->numUsed = 0;
    c->clusterRef = nullptr;
  }
  packet->flags = 0;
}

RxPipeline* RxPipelineExecute(RxPipeline* p, void* data, RwBool heapReset) {
  if (!p || p->locked || p->numNodes == 0) return nullptr;
  // The reset comes before any node runs, because it would take away memory the nodes had drawn
  // from the heap.
  if (heapReset && RxHeapGlobal && RxHeapGlobal->dirty) _rxHeapReset(RxHeapGlobal);
  _rxExecCtxGlobal.pipeline = p;
  _rxExecCtxGlobal.params.dataParam = data;
  _rxExecCtxGlobal.params.heap = RxHeapGlobal;
  _rxExecCtxGlobal.exitCode = TRUE;
  p->embeddedPacketState = 0;
  RxPipelineNode* head = &p->nodes[0];
  _rxExecCtxGlobal.node = head;
  // Only the first node's body is called from here. A missing definition or body counts as
  // failure, just like a body that returns FALSE.
  if (!head->nodeDef || !head->nodeDef->nodeMethods.nodeBody ||
      !head->nodeDef->nodeMethods.nodeBody(head, &_rxExecCtxGlobal.params))
    _rxExecCtxGlobal.exitCode = FALSE;
  if (p->embeddedPacketState >= 2) _rxPacketDestroy(p->embeddedPacket);
  // The result is saved before the context is cleared, which would otherwise turn every run into a
  // failure.
  const RwBool ok = _rxExecCtxGlobal.exitCode;
  std::memset(&_rxExecCtxGlobal, 0, sizeof _rxExecCtxGlobal);
  return ok ? p : nullptr;
}
