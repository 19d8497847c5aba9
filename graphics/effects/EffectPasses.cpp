/*
 * Draws lists of small effects by giving each one its own world matrix and passing it to
 * CMeshEffect::DrawAttached. Attached nodes are walked as a linked list, while each smoke puff is
 * first copied into a temporary node so that both share one drawing path. That path overwrites the
 * world matrix, so each entry point saves it before its loop and sets it again afterwards.
 */
#include "graphics/effects/EffectPasses.h"

#include "graphics/device/CWorldTransform.h"
#include "graphics/effects/CMeshEffect.h"
#include "graphics/frame/ObjectPlacement.h"
#include "objects/CMapObject.h"
#include "objects/EffectNode.h"
#include "objects/effects/CSmoke.h"

namespace
{

// Longest node list drawn for one object: a damaged list never keeps the frame drawing.
constexpr int32_t MaxNodes = 1024;
// The nodes' quads turn a quarter further than the direction byte says.
constexpr int32_t NodeTurn = 64;

void DrawNode(const EffectNode& node)
{
    // Nodes with no mesh, or with a mesh of another kind, are skipped without stopping the list.
    auto* effect = node.effect != nullptr && node.effect->GetKind() == CMesh::KindEffect
                       ? dynamic_cast<CMeshEffect*>(node.effect)
                       : nullptr;
    if (effect == nullptr)
        return;
    WorldTransform.SetRotation((node.direction + NodeTurn) & 255, 0, 0);
    // Positions are fixed point with 256 steps per cell: x = 0x0180 gives 1.5. The unsigned cast
    // keeps values from 0x8000 up positive, and only the low 13 bits of z count as height.
    WorldTransform.SetTranslation(static_cast<float>(static_cast<uint16_t>(node.position.x)) / 256.0f,
                                  static_cast<float>(static_cast<uint16_t>(node.position.y)) / 256.0f,
                                  static_cast<float>(static_cast<uint16_t>(node.position.z) & 0x1FFF) / 256.0f);
    effect->DrawAttached(&node);
}

} // namespace

void GraphDrawAttachedEffects(CMapObject* object)
{
    if (object == nullptr || object->GetEffectNodes() == nullptr)
        return;
    const Mat4 placement = WorldTransform.GetWorld();
    int32_t count = 0;
    for (const EffectNode* node = object->GetEffectNodes(); node != nullptr && count < MaxNodes;
         node = node->next, ++count)
        DrawNode(*node);
    WorldTransform.SetWorld(placement);
}

void GraphDrawSmokePuffs(CSmoke* smoke)
{
    if (smoke == nullptr || smoke->GetPuffs().empty())
        return;
    const Mat4 placement = WorldTransform.GetWorld();
    for (const CSmoke::Puff& puff : smoke->GetPuffs())
    {
        if (puff.meshIndex >= CSmoke::PuffMeshes)
            continue;
        EffectNode node;
        node.position = puff.position;
        node.direction = puff.facing;
        node.effect = MeshOf(smoke->GetPuffMesh(puff.meshIndex));
        node.lifeLeft = puff.life;
        node.lifeTotal = puff.initialLife;
        DrawNode(node);
    }
    WorldTransform.SetWorld(placement);
}
