// How an action list's interface actions follow the interface types of a camera file and of the board.
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/CameraAttributes/CameraActionInterface.h"
#include "vexa/source/User/CameraAttributes/CameraActionList.h"
#include "vexa/source/User/CameraFile/InterfaceBuilder.h"

#include "vexa/VexaAttributes.h"
#include "vexa/VexaStatus.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <new>

namespace {

/// The boards whose interface actions take the bit depth of the file's description when they have taps but none.
constexpr uint32_t kBitDepthFromSectionTypes[] = {CameraFileBoard::k8348, CameraFileBoard::k8356};

// Null for an action of another kind, which lets the walks below skip it.
CameraActionInterface* AsInterface(CameraAction* action)
{
    return dynamic_cast<CameraActionInterface*>(action);
}

// Both fields must be zero: a zero mask with a nonzero type does not count as the type for every
// interface.
bool IsGeneric(const InterfaceType& type)
{
    return type.type == 0 && type.mask == 0;
}

} // namespace

bool CameraActionList::CanInterfaceSupportBeBuilt(const InterfaceType& from, const InterfaceType& to,
                                                  const std::vector<AttributeKey>& keys)
{
    SyncLock hold(m_lock);
    bool sourceSeen = false;
    bool result = true;
    for (CameraAction* action : m_actions) {
        const CameraActionInterface* interface = AsInterface(action);
        if (interface == nullptr)
            continue;
        const InterfaceType type = interface->GetInterfaceType();
        // An action that already serves `to` settles the question wherever it stands in the list,
        // so the walk cannot stop at a source that fails to convert.
        if (type.Matches(to))
            return true;
        if (type.Matches(from)) {
            sourceSeen = true;
            // Each further source overwrites the answer: convertible followed by not convertible
            // gives false.
            result = InterfaceBuilder::CanBeBuilt(from, to, interface->GetInfo(), keys);
        }
    }
    // With no action of type `from` there is nothing to convert, which counts as success.
    return sourceSeen ? result : true;
}

// Looks for an action that serves `to` over the whole list before it appends anything. Sources
// that cannot be converted are passed over without an error. A failure midway ends the walk, and
// copies appended by then stay in the list.
void CameraActionList::BuildInterface(const InterfaceType& from, const InterfaceType& to,
                                      const std::vector<AttributeKey>& keys, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    SyncLock hold(m_lock);
    for (CameraAction* action : m_actions)
        if (const CameraActionInterface* interface = AsInterface(action))
            if (interface->GetInterfaceType().Matches(to))
                return;
    // The list grows during the walk; the appended copies are visited too.
    for (size_t i = 0; i < m_actions.size(); ++i) {
        // The walk goes by index because AppendAction may reallocate the vector, which would
        // invalidate iterators.
        CameraActionInterface* source = AsInterface(m_actions[i]);
        if (source == nullptr || !source->GetInterfaceType().Matches(from) ||
            !InterfaceBuilder::CanBeBuilt(from, to, source->GetInfo(), keys))
            continue;
        try {
            InterfaceInfo built = InterfaceBuilder::Build(from, to, source->GetInfo(), keys, status);
            if (vexa::Failed(status))
                return;
            std::unique_ptr<CameraAction> copy(source->Clone(source->GetUnit(), status));
            if (copy == nullptr || vexa::Failed(status))
                return;
            auto& derived = static_cast<CameraActionInterface&>(*copy);
            derived.SetInfo(built);
            // SetInfo keeps the type the clone took from its source, so the new type has to be set
            // explicitly.
            derived.SetInterfaceType(to);
            AppendAction(copy.get(), status);
            if (vexa::Failed(status))
                return;
            copy.release();
        } catch (const std::bad_alloc&) {
            return vexa::SetError(status, kErrOutOfMemory);
        }
    }
}

// Works in two passes whose order matters: splitting the generic actions can produce several
// actions of one type, which the second pass then merges. The bit depth is settled last for each
// action, when its merged settings are complete.
void CameraActionList::CleanupInterfaceActions(const InterfaceInfo* const* infos, uint32_t count, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    SyncLock hold(m_lock);
    // An action for every interface becomes one action per described type.
    for (size_t i = 0; i < m_actions.size();) {
        CameraActionInterface* generic = AsInterface(m_actions[i]);
        if (generic == nullptr || !IsGeneric(generic->GetInterfaceType())) {
            ++i;
            continue;
        }
        // Copies go to the end, so index i still names the generic action, and an action that was
        // specific from the start stays ahead of them and is the one later merged into. On an
        // error the generic action remains, beside the copies already appended.
        for (uint32_t j = 0; j < count; ++j) {
            // A description for every interface would only give generic copies again.
            if (IsGeneric(infos[j]->GetType()))
                continue;
            std::unique_ptr<CameraAction> copy(generic->Clone(generic->GetUnit(), status));
            if (copy == nullptr || vexa::Failed(status))
                return;
            static_cast<CameraActionInterface&>(*copy).SetInterfaceType(infos[j]->GetType());
            AppendAction(copy.get(), status);
            if (vexa::Failed(status))
                return;
            copy.release();
        }
        delete m_actions[i];
        // The next action moves into slot i, so i does not advance. With descriptions of types a
        // and b, the list G, C grows to G, C, a, b and becomes C, a, b; the walk goes on at C and
        // passes over the specific copies.
        m_actions.erase(m_actions.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Actions of one type merge into the first of them.
    for (size_t k = 0; k < m_actions.size(); ++k) {
        CameraActionInterface* first = AsInterface(m_actions[k]);
        if (first == nullptr)
            continue;
        // The first action keeps its place and id and absorbs the later matches: a1, C, a2, b
        // becomes a1, C, b. As above, m stays put after an erase. An action is deleted only once
        // its settings have been merged without error.
        for (size_t m = k + 1; m < m_actions.size();) {
            CameraActionInterface* other = AsInterface(m_actions[m]);
            if (other == nullptr || !other->GetInterfaceType().Matches(first->GetInterfaceType())) {
                ++m;
                continue;
            }
            try {
                first->GetInfo().Merge(other->GetInfo(), status);
            } catch (const std::bad_alloc&) {
                vexa::SetError(status, kErrOutOfMemory);
            }
            if (vexa::Failed(status))
                return;
            delete other;
            m_actions.erase(m_actions.begin() + static_cast<std::ptrdiff_t>(m));
        }
        const InterfaceType type = first->GetInterfaceType();
        // The board type is compared exactly with the two constants; the action's mask plays no
        // part.
        const bool takesBitDepth = std::find(std::begin(kBitDepthFromSectionTypes), std::end(kBitDepthFromSectionTypes),
                                             type.type) != std::end(kBitDepthFromSectionTypes);
        if (!takesBitDepth || first->GetInfo().GetNumTaps() == 0)
            continue;
        for (uint32_t j = 0; j < count; ++j) {
            if (!infos[j]->IsCompatibleInterface(type.type))
                continue;
            if (infos[j]->Holds<uint32_t>(kAttrBitDepth) && !first->GetInfo().Holds<uint32_t>(kAttrBitDepth)) {
                // The read reports into a status of its own, so only SetValue can put an error
                // into the caller's.
                int32_t own = 0;
                const uint32_t depth = infos[j]->GetValue<uint32_t>(kAttrBitDepth, own);
                first->GetInfo().SetValue<uint32_t>(kAttrBitDepth, depth, status);
            }
            // The first compatible description decides, even when it holds no bit depth: if the
            // second fits without one and the third fits with 10, the action gets none. A depth
            // the action already holds is kept.
            break;
        }
    }
}
