/*
 * Moves an entity between its live form in the entity control, a property document, and a record
 * that holds position, box and the deflated document. A placement or a captured entity is saved to
 * a document and packed into the description; restoring inflates that and hands the document root
 * to the control. The stream methods copy the packed bytes as they are, so reading a record does
 * not show that its description can be inflated. A separate recursive comparison decides whether
 * two documents differ in more than values that change by themselves.
 */
#include "voxel/world/SavedEntity.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/Endian.h"
#include "io/BinaryDocument.h"
#include "text/TextConvert.h"
#include "io/Stream.h"
#include "io/ZipMemoryStream.h"
#include "voxel/storage/VoxelWorldSeams.h"
#include "voxel/world/EntityControl.h"
#include "voxel/world/OstrelController.h"

namespace {

void writeVector(CStream* stream, const CVector3& v)
{
    stream->writeFloat(v.x);
    stream->writeFloat(v.y);
    stream->writeFloat(v.z);
}

// Takes 12 bytes as three little-endian floats; the caller must have that many left behind p.
CVector3 vectorAt(const uint8_t* p)
{
    return CVector3(qel_le::get<float>(p), qel_le::get<float>(p + 4), qel_le::get<float>(p + 8));
}

// The document deflated into a fresh, trimmed description stream.
qel_refptr<CMemoryStream> packDocument(CXQelDocument* document)
{
    qel_refptr<CMemoryStream> description(new CMemoryStream(false, 16));
    {
        qel_refptr<CZipMemoryStream> zip(CZipMemoryStream::createDeflateStream(description.get()));
        document->saveToStream(zip.get());
        // Deflating ends before the trim and the rewind below, so both act on the complete output.
        zip->endDeflate();
    }
    description->shrinkToFit();
    description->setUserFlag(false);
    description->seek(0, 0);
    return description;
}

} // namespace

// Moves the box by the position only; the rotation is stored but does not turn or enlarge it. A
// local box from -0.5 to 0.5 placed at x = 10 spans 9.5 to 10.5. The class name, voxel position,
// direction and place mode are not set here, though the record's constructor reads them as well.
void SPlacementRecord::initPlacement(const CBox& localBox, const CVector3& at, int32_t flag, const CVector3& vector,
                                     float number)
{
    position = at;
    rotationFlag = flag;
    rotation = vector;
    rotationNumber = number;
    boxMin = localBox.m_min + at;
    boxMax = localBox.m_max + at;
}

COzeSavedEntity::COzeSavedEntity() : m_description(new CMemoryStream(false, 16)) {}

// Builds the description straight from the placement, with no live entity needed; the property
// names and types written here are what the entity control gets back on restore.
COzeSavedEntity::COzeSavedEntity(const SPlacementRecord& placement)
    : m_position(placement.position), m_boxMin(placement.boxMin), m_boxMax(placement.boxMax)
{
    qel_refptr<CXQelDocument> document(new CXQelDocument());
    CXNode* root = document->getRoot();
    root->setPropString(CQelString(u"entityclass"), placement.className);
    root->setPropBool(CQelString(u"__special_createentity"), true);
    root->setPropVector(CQelString(u"entityposition"), placement.position);
    root->setPropVector(CQelString(u"entityrotation"), placement.rotation);
    // Two values share one vector: x carries the number, y the flag as 1 or 0, so a flag of 4 is
    // stored as 1.
    root->setPropVector(CQelString(u"entityrotation2"),
                        CVector3(placement.rotationNumber, placement.rotationFlag ? 1.0f : 0.0f, 0.0f));
    root->setPropInt(CQelString(u"entityvoxelpos.x"), placement.voxelPosition[0]);
    root->setPropInt(CQelString(u"entityvoxelpos.y"), placement.voxelPosition[1]);
    root->setPropInt(CQelString(u"entityvoxelpos.z"), placement.voxelPosition[2]);
    root->setPropInt(CQelString(u"entityvoxeldirection"), placement.voxelDirection);
    root->setPropInt(CQelString(u"placemode"), placement.placeMode);
    m_description = packDocument(document.get());
}

int COzeSavedEntity::write(CStream* stream, int, int)
{
    stream->writeInt(m_reserved);
    writeVector(stream, m_position);
    writeVector(stream, m_boxMin);
    writeVector(stream, m_boxMax);
    // A null description is written as length 0 with no bytes after it, so the record keeps its
    // shape.
    const int n = m_description ? m_description->getLength() : 0;
    stream->writeUInt(uint32_t(n));
    if (n > 0)
        stream->write(m_description->getData(), n);
    return 0;
}

// Members are assigned only after the head and the description have both been read, so a truncated
// or malformed record leaves this object as it was. Offsets in the 44-byte head follow the order
// in write: reserved at 0, position at 4, box at 16 and 28, length at 40.
int COzeSavedEntity::read(CStream* stream, int, int)
{
    // reserved, three vectors, L.
    uint8_t head[4 + 36 + 4];
    if (!readExactly(stream, head, int(sizeof(head))))
        return kVoxelStreamTruncated;
    const uint32_t length = qel_le::get<uint32_t>(head + 40);
    // The length comes from the stream, so it is held to the cap before any bytes are read for it.
    if (length > kSavedEntityDescriptionCap)
        return kVoxelStreamMalformed;
    std::vector<uint8_t> bytes;
    if (!readBounded(stream, length, bytes))
        return kVoxelStreamTruncated;
    qel_refptr<CMemoryStream> description(new CMemoryStream(false, int(bytes.size())));
    if (!bytes.empty())
        description->write(bytes.data(), int(bytes.size()));
    description->seek(0, 0);
    description->setUserFlag(false);
    m_reserved = qel_le::get<int32_t>(head);
    m_position = vectorAt(head + 4);
    m_boxMin = vectorAt(head + 16);
    m_boxMax = vectorAt(head + 28);
    m_description = description;
    return 0;
}

// Saves the entity as capture does, but returns the document unpacked and leaves this record's
// members alone, which suits a comparison with an earlier document.
qel_refptr<CXQelDocument> COzeSavedEntity::describe(COstrelController* controller, ReferenceQelOB* entity)
{
    CQelEntityControl* control = controller ? controller->getEntityControl() : nullptr;
    if (!control || !entity)
        return nullptr;
    qel_refptr<CXQelDocument> document(new CXQelDocument());
    control->saveEntity(entity, document->getRoot());
    return document;
}

namespace {

bool speaksOfHealth(const CQelString& name)
{
    std::string text = toUtf8(name);
    // tolower is undefined for negative values other than EOF, and bytes of a multibyte UTF-8
    // character are negative where char is signed, hence the cast.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text.find("health") != std::string::npos;
}

// The casts are unchecked: both properties must already be known to have the tag that belongs to
// P. Floats are compared exactly, without a tolerance.
template <class P>
bool sameValue(const CBaseProp* a, const CBaseProp* b)
{
    return static_cast<const P*>(a)->m_value == static_cast<const P*>(b)->m_value;
}

using FOwnLife = std::function<bool(const CQelString&)>;

// The children of node that ownLife does not name, in order.
std::vector<CXQelNode*> childrenOf(CXQelNode* node, const FOwnLife& ownLife)
{
    std::vector<CXQelNode*> out;
    for (int i = 0; i < node->getChildCount(); ++i) {
        auto* child = static_cast<CXQelNode*>(node->getChild(i));
        if (!ownLife || !ownLife(child->getName()))
            out.push_back(child);
    }
    return out;
}

// Properties are matched by index, so a different order counts as a difference. Floats and doubles
// count only if their name contains "health", and vectors never do: "Health" going from 100 to 90
// differs, "walktime" going from 1 to 2 does not.
bool sameNodes(CXQelDocument* docA, CXQelNode* a, CXQelDocument* docB, CXQelNode* b, const FOwnLife& ownLife)
{
    if (a->getName() != b->getName() || a->getPropertyCount() != b->getPropertyCount())
        return false;
    for (int i = 0; i < a->getPropertyCount(); ++i) {
        const CBaseProp* pa = a->getPropertyAt(i);
        const CBaseProp* pb = b->getPropertyAt(i);
        // Name indices belong to their own document's table, so the names are compared and not the
        // indices.
        const CQelString name = docA->getNameAt(pa->m_nameIndex);
        if (name != docB->getNameAt(pb->m_nameIndex) || pa->getTag() != pb->getTag())
            return false;
        // A property named by ownLife may change its value, but it must still be present in both
        // nodes with the same tag.
        if (ownLife && ownLife(name))
            continue;
        switch (pa->getTag()) {
        case XPROP_FLOAT:
            if (speaksOfHealth(name) && !sameValue<CFloatProp>(pa, pb))
                return false;
            break;
        case XPROP_DOUBLE:
            if (speaksOfHealth(name) && !sameValue<CDoubleProp>(pa, pb))
                return false;
            break;
        case XPROP_VECTOR:
        case XPROP_VECTOR4:
            break;
        case XPROP_STRING:
            if (!sameValue<CStringProp>(pa, pb))
                return false;
            break;
        case XPROP_DATA:
            if (!sameValue<CDataProp>(pa, pb))
                return false;
            break;
        case XPROP_BOOL:
            if (!sameValue<CBoolProp>(pa, pb))
                return false;
            break;
        case XPROP_INT:
            if (!sameValue<CIntProp>(pa, pb))
                return false;
            break;
        case XPROP_CODE: {
            uint8_t ca[16], cb[16];
            static_cast<const CCodeProp*>(pa)->m_value.toBytes(ca);
            static_cast<const CCodeProp*>(pb)->m_value.toBytes(cb);
            if (std::memcmp(ca, cb, sizeof(ca)) != 0)
                return false;
            break;
        }
        default:
            // A tag not handled above counts as a difference, even if the values happen to agree.
            return false;
        }
    }
    // Children named by ownLife drop out before the counts are compared, so unlike properties they
    // may appear or vanish without making the nodes differ.
    const std::vector<CXQelNode*> ca = childrenOf(a, ownLife);
    const std::vector<CXQelNode*> cb = childrenOf(b, ownLife);
    if (ca.size() != cb.size())
        return false;
    for (size_t i = 0; i < ca.size(); ++i)
        if (!sameNodes(docA, ca[i], docB, cb[i], ownLife))
            return false;
    return true;
}

} // namespace

bool COzeSavedEntity::sameButForItsOwnLife(CXQelDocument* was, CXQelDocument* now, const FOwnLife& ownLife)
{
    // A missing document or root counts as changed, even when both are missing.
    if (!was || !now || !was->getRoot() || !now->getRoot())
        return false;
    return sameNodes(was, static_cast<CXQelNode*>(was->getRoot()), now, static_cast<CXQelNode*>(now->getRoot()),
                     ownLife);
}

void COzeSavedEntity::capture(COstrelController* controller, ReferenceQelOB* entity, bool remove)
{
    CQelEntityControl* control = controller ? controller->getEntityControl() : nullptr;
    if (!control || !entity)
        return;
    // Keeps the entity alive until the end of the method, past its removal from the control.
    qel_refptr<ReferenceQelOB> hold(entity);
    qel_refptr<CXQelDocument> document(new CXQelDocument());
    control->saveEntity(entity, document->getRoot());
    m_position = control->getEntityPosition(entity);
    const CBox box = control->getEntityBox(entity);
    m_boxMin = box.m_min;
    m_boxMax = box.m_max;
    m_description = packDocument(document.get());
    // Removal comes last, once the document, position and box have been taken from the live
    // entity.
    if (remove)
        control->removeEntity(entity);
}

// Only the description is used; the stored position and box are not passed on. Null comes back if
// there is no control or description, or if inflating or loading fails.
qel_refptr<ReferenceQelOB> COzeSavedEntity::restore(COstrelController* controller) const
{
    CQelEntityControl* control = controller ? controller->getEntityControl() : nullptr;
    if (!control || !m_description)
        return nullptr;
    // A view of the bytes, so restoring never moves the stored stream.
    qel_refptr<CMemoryStream> bytes(new CMemoryStream(m_description->getData(), m_description->getLength(), false));
    qel_refptr<CXQelDocument> document(new CXQelDocument());
    int result = 0;
    {
        qel_refptr<CZipMemoryStream> zip(CZipMemoryStream::createInflateStream(bytes.get()));
        result = document->loadFromStream(zip.get());
        // Asked before the inflating ends, and it overrides the load result: a document that
        // loaded with 0 from a failed stream is still rejected, so no entity is made from partial
        // data.
        const bool failed = zip->hasFailed();
        zip->endInflate();
        if (failed)
            result = -1;
    }
    if (result != 0)
        return nullptr;
    return control->loadEntity(document->getRoot());
}
