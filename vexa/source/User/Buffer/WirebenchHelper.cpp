/*
 * Tracks, for each interface registered here, the host images behind its buffer list and those
 * reserved as copy destinations, and the occurrence requests the host waits on. An image record
 * saves the image's name and header and marks the image for the driver; its last reference unmarks
 * it. ConfigureBuffer joins the parts: it pins and marks an image, points a list element at its
 * pixels and files the record with its interface. One lock, m_lock, guards interfaces and requests
 * alike, and calls that take the board's hold are made without it. Requests are added, fired under
 * the lock, then collected, cancelled or cleaned up.
 */
#include "vexa/source/User/Buffer/WirebenchHelper.h"

#include "vexa/shared/ModuleWide.h"
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Board/VEXABoard.h"
#include "vexa/source/User/Buffer/BufferList.h"
#include "vexa/source/User/Buffer/BufferManager.h"
#include "vexa/source/User/Interface/ImageServices.h"
#include "vexa/source/User/ThreadPool/OccurrenceRequest.h"

#include "vexa/vexa.h"

#include "hosts/wirebench/RealTimeHost.h"

#include "platform/ksl/Thread.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

using vexa::Failed;
using vexa::SetError;

namespace {

// The services functions the records use, looked up by name each time.
using IsImageFunction = int32_t(const void* image);
using GetPixelFunction = int32_t(void* image, uint32_t x, uint32_t y, void** pixel);
using MarkExternalFunction = int32_t(const WB_GRImage* image, uint32_t mark, uintptr_t* externalState);
// Stands both for a missing "GIP" function and for that function's own answer of -1; Create turns
// either into kErrRegistry.
constexpr int32_t kGetPixelFailed = -1;
constexpr uint32_t kMark = 1;
constexpr uint32_t kUnmark = 0;

/// Words of the host image header that a copy destination must match, and the word that holds its border.
constexpr size_t kHeaderWordType = 3;
constexpr size_t kHeaderWordWidth = 4;
constexpr size_t kHeaderWordHeight = 5;
constexpr size_t kHeaderWordBorder = 8;
constexpr size_t kHeaderWordRowPixels = 9;

// Reads one 32-bit word by its index, so word 8 lies at byte 32. The memcpy asks no alignment of
// the image pointer.
uint32_t HostWord(const void* image, size_t word)
{
    uint32_t value = 0;
    std::memcpy(&value, static_cast<const uint8_t*>(image) + word * sizeof value, sizeof value);
    return value;
}

/// The bytes of a host string handle: its length word and that many bytes; empty for a null handle.
std::vector<uint8_t> HostStringOf(VexaHostHandle handle)
{
    int32_t length = 0;
    const void* block = handle != nullptr ? *static_cast<void* const*>(handle) : nullptr;
    if (block != nullptr)
        std::memcpy(&length, block, sizeof length);
    // A negative length counts as empty; cast to size_t it would become a huge allocation.
    length = std::max(length, 0);
    // The result always has at least the four length bytes, which Export relies on when it reads
    // the length back. A name of 5 characters gives 9 bytes.
    std::vector<uint8_t> bytes(sizeof length + static_cast<size_t>(length));
    std::memcpy(bytes.data(), &length, sizeof length);
    if (length > 0)
        std::memcpy(bytes.data() + sizeof length, static_cast<const uint8_t*>(block) + sizeof length, length);
    return bytes;
}

} // namespace

// Images

WirebenchHelper::Image* WirebenchHelper::Image::Create(const WB_GRImage* reference, uintptr_t externalState,
                                                       int32_t& status)
{
    if (Failed(status))
        return nullptr;
    if (reference == nullptr || reference->image == nullptr) {
        SetError(status, kErrInvalidArgument);
        return nullptr;
    }
    // Owned here until the end, so each early return frees the record without passing through
    // Release.
    std::unique_ptr<Image> image(new (std::nothrow) Image);
    if (!image) {
        SetError(status, kErrOutOfMemory);
        return nullptr;
    }
    try {
        image->m_name = HostStringOf(reference->name);
    } catch (const std::bad_alloc&) {
        SetError(status, kErrOutOfMemory);
        return nullptr;
    }
    image->m_hostImage = reference->image;
    // HeaderWord reads this copy, so size, type and border checks see the header as it was when
    // the record was made, not later changes by the host.
    std::memcpy(image->m_header, reference->image, kHeaderBytes);
    image->m_externalState = externalState;

    auto* getPixel = reinterpret_cast<GetPixelFunction*>(GetImageServicesFunction("GIP"));
    const int32_t found = getPixel != nullptr ? getPixel(image->m_hostImage, 0, 0, &image->m_pixels) : kGetPixelFailed;
    vexa::MergeStatus(status, found == kGetPixelFailed ? kErrRegistry : found);
    // With a nonzero externalState nothing is marked here; the record only keeps that state and
    // hands it back when Unmark runs.
    if (!Failed(status) && externalState == 0) {
        auto* mark = reinterpret_cast<MarkExternalFunction*>(GetImageServicesFunction("Gen_MarkExternalBuffer"));
        if (mark == nullptr)
            SetError(status, kErrRegistry);
        else
            vexa::MergeStatus(status, mark(reference, kMark, &image->m_externalState));
    }
    // A record that failed is freed without the unmarking of Release: it marked nothing.
    if (Failed(status))
        return nullptr;
    // The raw pointer carries a reference that somebody must give back. The callers below wrap it
    // in an ImageReference at once, whose end calls Release.
    return image.release();
}

void WirebenchHelper::Image::Unmark()
{
    // The host may have disposed of the image meanwhile: then the saved header stands for it.
    void* nameBlock = m_name.data();
    // A host string handle is a pointer to a pointer to the block, so the address of the local
    // nameBlock serves as one. It is valid for this call alone.
    WB_GRImage reference{&nameBlock, m_hostImage};
    auto* isImage = reinterpret_cast<IsImageFunction*>(GetImageServicesFunction("IsImage"));
    if (isImage != nullptr && isImage(m_hostImage) == 0)
        reference.image = m_header;
    if (auto* mark = reinterpret_cast<MarkExternalFunction*>(GetImageServicesFunction("Gen_MarkExternalBuffer")))
        mark(&reference, kUnmark, &m_externalState);
}

void WirebenchHelper::Image::Release()
{
    // fetch_sub returns the count before the drop, so 1 means this was the last reference. The
    // acquire-release order makes what other threads did with the record visible before it is
    // deleted.
    if (m_count.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    Unmark();
    delete this;
}

void WirebenchHelper::Image::Export(WB_GRImage* out, int32_t& status) const
{
    if (Failed(status) || out == nullptr)
        return;
    int32_t length = 0;
    std::memcpy(&length, m_name.data(), sizeof length);
    auto* handle = reinterpret_cast<UHandle*>(&out->name);
    if (NumericArrayResize(kWBTypeU8, 1, handle, static_cast<size_t>(length)) != kWBNoError)
        return SetError(status, kErrOutOfMemory);
    // m_name already has the layout of a host string, length word first, so this one copy sets
    // both the length and the characters: 9 bytes for a name of 5.
    std::memcpy(**handle, m_name.data(), m_name.size());
    // Set only after the name is in place: when the resize fails, the caller's image pointer stays
    // as it was.
    out->image = m_hostImage;
}

bool WirebenchHelper::Image::IsThisImage(const WB_GRImage* reference) const
{
    return reference != nullptr && reference->image == m_hostImage;
}

uint32_t WirebenchHelper::Image::HeaderWord(size_t word) const
{
    return HostWord(m_header, word);
}

WirebenchHelper::ImageReference::ImageReference(const ImageReference& other) : m_image(other.m_image)
{
    if (m_image != nullptr)
        m_image->AddRef();
}

WirebenchHelper::ImageReference& WirebenchHelper::ImageReference::operator=(const ImageReference& other)
{
    // The new reference is taken before the old one is given back, so assigning a reference to
    // itself cannot end the image in between.
    ImageReference copy(other);
    std::swap(m_image, copy.m_image);
    return *this;
}

WirebenchHelper::ImageReference::ImageReference(ImageReference&& other) noexcept
    : m_image(std::exchange(other.m_image, nullptr))
{}

WirebenchHelper::ImageReference& WirebenchHelper::ImageReference::operator=(ImageReference&& other) noexcept
{
    ImageReference taken(std::move(other));
    // The swap leaves the old image in taken, which releases it at the end of the scope. Moving a
    // reference onto itself ends with the same image in place.
    std::swap(m_image, taken.m_image);
    return *this;
}

WirebenchHelper::ImageReference::~ImageReference()
{
    reset();
}

void WirebenchHelper::ImageReference::reset()
{
    if (Image* image = std::exchange(m_image, nullptr))
        image->Release();
}

// Puts an image and its pin at an index, or clears the entry when the image is empty. m_images and
// m_pins always grow together, so one index serves both: index 3 in an empty list makes four
// entries, the first three empty.
void WirebenchHelper::ImageList::SetAt(uint32_t index, ImageReference image, BufferHold pin)
{
    if (index >= m_images.size()) {
        m_images.resize(size_t{index} + 1);
        m_pins.resize(size_t{index} + 1);
    }
    // The old host image leaves the set before the new one is inserted. The other way round,
    // putting the same host image back at its index would drop it from the set.
    if (ImageReference& old = m_images[index]; old && old->GetPixels() != nullptr) {
        m_hostImages.erase(old->GetHostImage());
        old.reset();
    }
    if (image)
        m_hostImages.insert(image->GetHostImage());
    m_images[index] = std::move(image);
    m_pins[index] = std::move(pin);
}

void WirebenchHelper::ImageList::Add(ImageReference image)
{
    m_hostImages.insert(image->GetHostImage());
    m_images.push_back(std::move(image));
}

WirebenchHelper::ImageReference WirebenchHelper::ImageList::At(uint32_t index) const
{
    // Gives a counted copy, so the caller's image outlives a later replacement of the entry. An
    // index past the end gives an empty reference, not an error.
    return index < m_images.size() ? m_images[index] : ImageReference();
}

void WirebenchHelper::ImageList::Remove(const WB_GRImage* reference)
{
    const auto found = std::find_if(m_images.begin(), m_images.end(),
                                    [&](const ImageReference& i) { return i && i->IsThisImage(reference); });
    if (found != m_images.end())
        m_images.erase(found);
    if (reference != nullptr)
        m_hostImages.erase(reference->image);
}

// Interfaces

namespace {

// constinit demands constant initialization, so this holder is ready before any dynamic
// initializer runs; the helper inside it exists only from Build to Destroy.
constinit ModuleWide<WirebenchHelper> helper{"Wirebench host helper"};

} // namespace

WirebenchHelper& WirebenchHelper::Get()
{
    return helper.Get();
}

void WirebenchHelper::Build()
{
    helper.Build();
}

void WirebenchHelper::Destroy()
{
    helper.Destroy();
}

WirebenchHelper::~WirebenchHelper()
{
    // The host must not call CleanupProc for an interface once the helper that it reaches through
    // Get is gone.
    for (const InterfaceTracking& tracking : m_interfaces)
        RTSetCleanupProc(CleanupProc, tracking.interfaceId, kWBCleanupRemove);
    // Requests that fired and wait for the host are the registry's; the others delete themselves.
    for (const Pending& pending : m_pending)
        if (pending.fired)
            delete pending.request;
}

// The pointer leads into the storage of m_interfaces and is good only until a record is added or
// erased. The callers here hold m_lock while they use it.
WirebenchHelper::InterfaceTracking* WirebenchHelper::FindInterface(uint32_t interfaceId)
{
    const auto found = std::find_if(m_interfaces.begin(), m_interfaces.end(),
                                    [&](const InterfaceTracking& t) { return t.GetInterface() == interfaceId; });
    return found == m_interfaces.end() ? nullptr : &*found;
}

WirebenchHelper::InterfaceTracking* WirebenchHelper::Tracked(uint32_t interfaceId, int32_t& status)
{
    InterfaceTracking* tracking = FindInterface(interfaceId);
    if (tracking == nullptr)
        SetError(status, kErrInvalidInterfaceOrSession);
    return tracking;
}

WirebenchHelper::InterfaceTracking* WirebenchHelper::FindList(uint32_t bufferListId)
{
    // A record without a list holds no list 0.
    if (bufferListId == 0)
        return nullptr;
    const auto found = std::find_if(m_interfaces.begin(), m_interfaces.end(),
                                    [&](const InterfaceTracking& t) { return t.GetBufList() == bufferListId; });
    return found == m_interfaces.end() ? nullptr : &*found;
}

void WirebenchHelper::TrackInterface(uint32_t interfaceId, int32_t& status)
{
    if (Failed(status))
        return;
    std::lock_guard guard(m_lock);
    // The host hands the id registered here back to CleanupProc as its data, which is how the
    // cleanup finds the interface.
    RTSetCleanupProc(CleanupProc, interfaceId, kWBCleanupOnStop);
    InterfaceTracking tracking;
    tracking.interfaceId = interfaceId;
    m_interfaces.push_back(std::move(tracking));
}

void WirebenchHelper::UntrackInterface(uint32_t interfaceId)
{
    uint32_t detached = 0;
    // Lives outside the locked block, so what is still in the record is destroyed after the lock
    // is given back.
    InterfaceTracking gone;
    {
        std::lock_guard guard(m_lock);
        InterfaceTracking* tracking = FindInterface(interfaceId);
        if (tracking == nullptr)
            return;
        // DetachBufList takes m_lock again on the same thread, so the lock has to stay a recursive
        // one.
        detached = DetachBufList(interfaceId);
        gone = std::move(*tracking);
        // The distance from the start of the storage is the record's position: the third record
        // gives 2. Moving out of the record beforehand leaves the pointer valid.
        m_interfaces.erase(m_interfaces.begin() + (tracking - m_interfaces.data()));
        RTSetCleanupProc(CleanupProc, interfaceId, kWBCleanupRemove);
    }
    // The dispose takes the board's hold, which is taken before this lock elsewhere: never call it holding the lock.
    if (detached != 0)
        imgDisposeBufList(detached, 1);
}

// Drops the record but leaves its buffer list alone, where UntrackInterface also disposes of the
// list.
void WirebenchHelper::InterfaceClosed(uint32_t interfaceId)
{
    // Its images' pins go after the lock is given back: the last of them ends the driver's mark on an image.
    InterfaceTracking gone;
    // Declared after gone and therefore destroyed before it; swapping the two would drop the pins
    // under the lock.
    std::lock_guard guard(m_lock);
    InterfaceTracking* tracking = FindInterface(interfaceId);
    if (tracking == nullptr)
        return;
    // The id names nothing any more: a record left behind would answer for a list that another interface takes up,
    // and keep its images pinned past the list's end.
    gone = std::move(*tracking);
    m_interfaces.erase(m_interfaces.begin() + (tracking - m_interfaces.data()));
    RTSetCleanupProc(CleanupProc, interfaceId, kWBCleanupRemove);
}

void WirebenchHelper::ForgetClosedInterfaces()
{
    // The ids are copied first because the lookups run unlocked. An id that is untracked meanwhile
    // does no harm, as InterfaceClosed returns when it finds no record.
    std::vector<uint32_t> tracked;
    {
        std::lock_guard guard(m_lock);
        for (const InterfaceTracking& tracking : m_interfaces)
            tracked.push_back(tracking.interfaceId);
    }
    // The lookup takes the board's hold, which is taken before this lock elsewhere.
    for (const uint32_t interfaceId : tracked) {
        uint32_t open = 0;
        if (Failed(imgInterfaceFromSession(interfaceId, &open)))
            InterfaceClosed(interfaceId);
    }
}

void WirebenchHelper::AssociateBufList(uint32_t interfaceId, uint32_t bufferListId, int32_t& status)
{
    if (Failed(status))
        return;
    uint32_t previous = 0;
    {
        std::lock_guard guard(m_lock);
        InterfaceTracking* tracking = Tracked(interfaceId, status);
        if (tracking == nullptr)
            return;
        // This empties the record in place and erases nothing, so tracking still points at it on
        // the next line.
        previous = DetachBufList(interfaceId);
        tracking->bufferListId = bufferListId;
    }
    // As in UntrackInterface: the list goes after the lock is given back.
    if (previous != 0)
        imgDisposeBufList(previous, 1);
}

uint32_t WirebenchHelper::GetBufList(uint32_t interfaceId)
{
    std::lock_guard guard(m_lock);
    const InterfaceTracking* tracking = FindInterface(interfaceId);
    return tracking == nullptr ? 0 : tracking->bufferListId;
}

uint32_t WirebenchHelper::DetachBufList(uint32_t interfaceId)
{
    ImageList images;
    std::lock_guard guard(m_lock);
    InterfaceTracking* tracking = FindInterface(interfaceId);
    if (tracking == nullptr)
        return 0;
    // The record's pins go; the list's elements and a unit still on the list keep theirs.
    images = std::exchange(tracking->bufferImages, ImageList());
    // The id goes to the caller, which disposes of the list once it no longer holds m_lock; 0 says
    // that there is no list to dispose of.
    return std::exchange(tracking->bufferListId, 0);
}

// An unknown list is an error, but an index without an image is not: the caller then gets an empty
// reference and an unchanged status.
WirebenchHelper::ImageReference WirebenchHelper::GetImageForBuffer(uint32_t bufferListId, uint32_t index,
                                                                   int32_t& status)
{
    std::lock_guard guard(m_lock);
    InterfaceTracking* tracking = FindList(bufferListId);
    if (tracking == nullptr) {
        SetError(status, kErrBufferListNotFound);
        return {};
    }
    return tracking->bufferImages.At(index);
}

void WirebenchHelper::SetBufferImage(uint32_t bufferListId, uint32_t index, ImageReference image, BufferHold pin,
                                     int32_t& status)
{
    std::lock_guard guard(m_lock);
    InterfaceTracking* tracking = FindList(bufferListId);
    if (tracking == nullptr)
        return SetError(status, kErrBufferListNotFound);
    tracking->bufferImages.SetAt(index, std::move(image), std::move(pin));
}

bool WirebenchHelper::IsImageInBufList(uint32_t bufferListId, const WB_GRImage* reference, int32_t& status)
{
    std::lock_guard guard(m_lock);
    InterfaceTracking* tracking = FindList(bufferListId);
    if (tracking == nullptr) {
        SetError(status, kErrBufferListNotFound);
        return false;
    }
    return reference != nullptr && tracking->bufferImages.Contains(reference->image);
}

BufferHold WirebenchHelper::PinHostImage(const WB_GRImage* reference, int32_t& status)
{
    // No pixels and nothing to keep are given yet, since no image record exists at this point.
    // ConfigureBuffer adds both later through AttachHostImage.
    return BufferManager::PinHostImage(reference != nullptr ? reference->image : nullptr, nullptr, nullptr, status);
}

// Gives one list element a new buffer. The list, the index and the unit's state are checked before
// anything is made; then the buffer is onboard memory or the pixels of a host image, the element's
// items are written, and the image is filed last with its pin.
int32_t WirebenchHelper::ConfigureBuffer(uint32_t sessionId, uint32_t index, const WB_GRImage* reference,
                                         uint32_t itemValue, uint32_t command, uintptr_t externalState,
                                         BufferHold claim)
{
    // This item value means that the element's Key4 item is left as it is.
    constexpr uint32_t kNoItemValue = 0xFFFFFFFF;
    constexpr uint32_t kRunningOrPaused = kImgStateRunning | kImgStatePaused;
    uint32_t interfaceId = 0;
    int32_t status = imgInterfaceFromSession(sessionId, &interfaceId);
    const uint32_t list = GetBufList(interfaceId);
    if (Failed(status))
        return vexa::NormalizeStatus(status);

    // The element must exist and the unit must not be filling its list: only then is its old image given up.
    {
        // The block gives the list reference back before the calls that follow. With 4 elements,
        // index 3 passes and index 4 gives kErrNoBufferAtPosition.
        const BufferListReference found = FindBufferList(list);
        if (!found)
            return kErrBufferListNotFound;
        if (index >= found->GetElementCount())
            return kErrNoBufferAtPosition;
    }
    uint32_t state = 0;
    if (Failed(status = qvvexauGetExecutionState(sessionId, &state)))
        return vexa::NormalizeStatus(status);
    if ((state & kRunningOrPaused) != 0)
        return kErrAcquisitionInProgress;

    uint32_t toSystemMemory = 0;
    uint32_t size = 0;
    status = imgGetAttribute(sessionId, kAttrAcquireToSystemMemory, &toSystemMemory);
    if (!Failed(status))
        status = imgSessionGetBufferSize(sessionId, &size);
    if (Failed(status))
        return vexa::NormalizeStatus(status);

    void* address = nullptr;
    ImageReference image;
    // In the onboard case the reference, the external state and the claim play no part.
    if (toSystemMemory == 0) {
        if (Failed(status = imgCreateBuffer(sessionId, kImgOnboardMemory, size, &address)))
            return vexa::NormalizeStatus(status);
    } else {
        // Pinned before the image is marked: an image that another list or call pins is left as it is.
        if (claim.Empty())
            claim = PinHostImage(reference, status);
        if (Failed(status))
            return vexa::NormalizeStatus(status);
        image = ImageReference(Image::Create(reference, externalState, status));
        // This second reference goes to the buffer manager's record of the image. The image
        // therefore stays marked until the last pin on it goes, even when the interface has
        // dropped its own reference by then.
        std::shared_ptr<ImageReference> kept;
        try {
            if (!Failed(status))
                kept = std::make_shared<ImageReference>(image);
        } catch (const std::bad_alloc&) {
            SetError(status, kErrOutOfMemory);
        }
        // Returning here lets go of image and claim, so an image that Create finished is unmarked
        // and a pin taken above is dropped.
        if (Failed(status))
            return vexa::NormalizeStatus(status);
        // From here the element, and a unit that programs it, find the record by the image's pixels.
        BufferManager::AttachHostImage(claim, image->GetPixels(), std::move(kept));
        address = image->GetPixels();
    }

    status = imgSetBufferElement2(list, index, kBufItemValueA, command);
    if (!Failed(status))
        status = imgSetBufferElement2(list, index, kBufItemListBufferSize, size);
    if (!Failed(status) && itemValue != kNoItemValue)
        status = imgSetBufferElement2(list, index, kBufItemKey4, itemValue);
    // The address is written last, so when an earlier item fails the element still names its old
    // buffer.
    if (!Failed(status))
        status = imgSetBufferElement2(list, index, kBufItemAddress, address);

    if (Failed(status)) {
        // The element keeps its old buffer and image; what was made for it goes again.
        if (toSystemMemory == 0)
            imgDisposeBuffer(address);
        // A host image needs no step of its own: the return drops claim, and with its last pin the
        // manager's record and the reference kept there, and image gives back the other.
        return vexa::NormalizeStatus(status);
    }
    // From here the interface's record holds the pin, until the entry is replaced, the list is
    // detached or the record goes.
    if (image)
        SetBufferImage(list, index, std::move(image), std::move(claim), status);
    return vexa::NormalizeStatus(status);
}

// Runs work on the interface's record under m_lock. With an error already held, or for an
// interface that is not tracked, work does not run and the result is none.
template <typename Result, typename Work>
Result WirebenchHelper::OnTracked(uint32_t interfaceId, int32_t& status, Result none, Work&& work)
{
    if (Failed(status))
        return none;
    std::lock_guard guard(m_lock);
    InterfaceTracking* tracking = Tracked(interfaceId, status);
    return tracking == nullptr ? none : work(*tracking);
}

void WirebenchHelper::EnsureEqualBorders(uint32_t interfaceId, int32_t& status)
{
    // The fallback is true, so an error already held or an untracked interface is not reported as
    // unequal borders as well.
    if (!OnTracked(interfaceId, status, true, HaveEqualBorders))
        SetError(status, kErrUnequalImageBorders);
}

// Compares each border with the one before it: 3, 3, 1 fails at the third image. A list with no
// image or just one has equal borders.
bool WirebenchHelper::HaveEqualBorders(const InterfaceTracking& tracking)
{
    bool first = true;
    uint32_t border = 0;
    for (uint32_t i = 0; i < tracking.bufferImages.Size(); ++i) {
        const ImageReference image = tracking.bufferImages.At(i);
        // Entries without an image or without pixels have no border to compare and are passed
        // over.
        if (!image || image->GetPixels() == nullptr)
            continue;
        const uint32_t own = image->HeaderWord(kHeaderWordBorder);
        if (!first && own != border)
            return false;
        border = own;
        first = false;
    }
    return true;
}

bool WirebenchHelper::IsBufferExtracted(uint32_t interfaceId, int32_t& status)
{
    return OnTracked(interfaceId, status, false, [](InterfaceTracking& tracking) { return tracking.extracted; });
}

void WirebenchHelper::SetBufferExtracted(uint32_t interfaceId, bool extracted, int32_t& status)
{
    // The assigned value is returned only because OnTracked expects a result; it is discarded
    // here.
    OnTracked(interfaceId, status, false, [&](InterfaceTracking& tracking) { return tracking.extracted = extracted; });
}

bool WirebenchHelper::ReserveCopyImage(uint32_t interfaceId, const WB_GRImage* reference, uint32_t width,
                                       uint32_t height, uint32_t rowPixels, uint32_t imageType, int32_t& status)
{
    if (Failed(status))
        return false;
    std::lock_guard guard(m_lock);
    InterfaceTracking* tracking = Tracked(interfaceId, status);
    if (tracking == nullptr)
        return false;
    // An image reserved already on this interface is refused before Create would mark it a second
    // time. A null reference passes this test and is refused by Create.
    if (reference != nullptr && tracking->copyImages.Contains(reference->image)) {
        SetError(status, kErrCopyImageInUse);
        return false;
    }
    ImageReference image(Image::Create(reference, 0, status));
    if (!image)
        return false;
    // On a mismatch the return drops the only reference to the new record, which unmarks the
    // image, so a refused image keeps no mark from this call.
    if (image->HeaderWord(kHeaderWordWidth) != width || image->HeaderWord(kHeaderWordHeight) != height ||
        image->HeaderWord(kHeaderWordRowPixels) != rowPixels || image->HeaderWord(kHeaderWordType) != imageType) {
        SetError(status, kErrCopyImageInUse);
        return false;
    }
    // The image stays marked while it is in this list; EndCopyReservation takes it out again.
    tracking->copyImages.Add(std::move(image));
    return true;
}

void WirebenchHelper::EndCopyReservation(uint32_t interfaceId, const WB_GRImage* reference, int32_t& status)
{
    // There is no test for an error held beforehand, so a reservation also ends after a copy that
    // failed.
    std::lock_guard guard(m_lock);
    InterfaceTracking* tracking = Tracked(interfaceId, status);
    if (tracking == nullptr)
        return;
    tracking->copyImages.Remove(reference);
}

// Occurrence requests

void WirebenchHelper::AddOccurrenceRequest(OccurrenceRequest* request, int32_t& status)
{
    if (Failed(status))
        return;
    std::lock_guard guard(m_lock);
    m_pending.push_back({request, false});
}

bool WirebenchHelper::FireOccurrence(OccurrenceRequest* request, bool unregister)
{
    std::lock_guard guard(m_lock);
    const auto found =
        std::find_if(m_pending.begin(), m_pending.end(), [&](const Pending& p) { return p.request == request; });
    // A request that was cancelled or removed is no longer here. The false answer tells it that
    // its occurrence was not fired by this call.
    if (found == m_pending.end())
        return false;
    // The occurrence is signalled before fired is set, but under the same lock: a host thread that
    // wakes at once and calls GetOccurrenceData waits for the lock and then finds fired set.
    Occur(request->GetOccurrence());
    found->fired = request->KeepsResult();
    // A request that keeps its result stays registered even when unregister is set, because
    // GetOccurrenceData has to find it.
    if (unregister && !found->fired)
        m_pending.erase(found);
    return true;
}

void WirebenchHelper::RemoveOccurrenceRequest(OccurrenceRequest* request)
{
    std::lock_guard guard(m_lock);
    std::erase_if(m_pending, [&](const Pending& p) { return p.request == request; });
}

void WirebenchHelper::CancelOccurrences(uint32_t interfaceId, OnCancel occurrences)
{
    {
        std::lock_guard guard(m_lock);
        // The test also fires occurrences, which works because erase_if applies it exactly once to
        // each entry.
        std::erase_if(m_pending, [&](const Pending& p) {
            if (p.request->GetId() != interfaceId || p.request->KeepsResult())
                return false;
            // Wakes whoever waits on the occurrence, although the request did not complete; with
            // the other choice it goes without a signal.
            if (occurrences == OnCancel::Fire)
                Occur(p.request->GetOccurrence());
            return true;
        });
    }
    // A request that keeps its result stays to be collected, but writes nothing for the caller any more. Outside the
    // lock: a copy that is writing finishes its write first, and it needs the lock to fire.
    BufferManager::RevokePinsOfUnit(interfaceId);
}

void WirebenchHelper::GetOccurrenceData(uint32_t occurrence, uint32_t& word1, uint32_t& word2, WB_GRImage* image,
                                        int32_t& status)
{
    // Takes the request over from the registry, so it is deleted when this method returns and its
    // result can be collected only once.
    std::unique_ptr<OccurrenceRequest> request;
    {
        std::lock_guard guard(m_lock);
        const auto found = std::find_if(m_pending.begin(), m_pending.end(),
                                        [&](const Pending& p) { return p.request->GetOccurrence() == occurrence; });
        // An unknown occurrence and one still waiting give the same error. Only requests that keep
        // their result ever have fired set.
        if (found == m_pending.end() || !found->fired)
            return SetError(status, kErrOccurrenceNotFired);
        request.reset(found->request);
        m_pending.erase(found);
    }
    status = request->GetResultStatus();
    word1 = request->GetResultNumber();
    word2 = request->GetResultIndex();
    if (const ImageReference& result = request->GetImage()) {
        // Export does nothing when its status holds an error. With a status of its own, the image
        // is handed back even when the request's result is a failure.
        int32_t exportStatus = 0;
        result->Export(image, exportStatus);
        vexa::MergeStatus(status, exportStatus);
    }
}

int32_t WirebenchHelper::CleanupProc(uintptr_t data)
{
    Get().CleanupInterface(static_cast<uint32_t>(data));
    return 0;
}

void WirebenchHelper::CleanupInterface(uint32_t id)
{
    uint32_t interfaceId = 0;
    uint32_t sessionId = 0;
    // The id may name an interface or a session, and pending requests may carry either, so both
    // ids are looked up and matched below.
    imgInterfaceFromSession(id, &interfaceId);
    imgSessionFromInterface(id, &sessionId);

    bool tracked = false;
    {
        std::lock_guard guard(m_lock);
        tracked = FindInterface(interfaceId) != nullptr;
    }
    // The close takes the board's hold and untracks the interface.
    if (tracked)
        imgClose_WB(interfaceId, 1);
    // Gives other threads a chance to run, so that requests about to complete may do so before the
    // registry is swept.
    tThreadUtility::yield();

    // Fired requests belong to the registry and have to be deleted here. They are gathered first
    // so that their destructors run without m_lock.
    std::vector<OccurrenceRequest*> collected;
    {
        std::lock_guard guard(m_lock);
        std::erase_if(m_pending, [&](const Pending& p) {
            const uint32_t owner = p.request->GetId();
            if (owner != interfaceId && owner != sessionId)
                return false;
            // A request that has not fired deletes itself when it completes and finds itself unregistered.
            if (p.fired)
                collected.push_back(p.request);
            return true;
        });
    }
    for (OccurrenceRequest* request : collected)
        delete request;
    // For an interface that was not tracked no close ran above, so its registration with the host
    // is removed here.
    RTSetCleanupProc(CleanupProc, interfaceId, kWBCleanupRemove);
}

uint32_t PopScalingAndROI(uint32_t sessionId, int32_t, uint32_t, void* saved)
{
    // Takes ownership of saved, which must come from new uint32_t[] with at least seven words;
    // they are freed on return, whatever the calls below answer.
    const std::unique_ptr<uint32_t[]> values(static_cast<uint32_t*>(saved));
    {
        // Keeps the board alive while the settings go back; its errors are not reported.
        const ScopedBoardReference board = VEXABoard::FindByPublicId(sessionId, false);
        imgSetAttribute2(sessionId, kAttrChannel, values[0]);
        imgSetAttribute2(sessionId, kAttrHorizontalScaling, values[1]);
        imgSetAttribute2(sessionId, kAttrVerticalScaling, values[2]);
        // The saved words are not in argument order: word 5 goes first, then 4, 3 and 6. Code that
        // fills the array has to keep to this layout.
        qvvexauSessionConfigureROIInternal(sessionId, values[5], values[4], values[3], values[6]);
    }
    return 0;
}
