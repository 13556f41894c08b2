// The reserved keys of the archive form of viewers, data containers and
// properties. A property's keys are its description name, alone or joined to
// a suffix without separator.
#pragma once

namespace viewer_archive {

inline constexpr char16_t kMainContainer[] = u"qelreserved_maincontainer";
inline constexpr char16_t kClassDescription[] = u"qelreserved_classdescription";
inline constexpr char16_t kId[] = u"qelreserved_id";
inline constexpr char16_t kParent[] = u"qelreserved_parent";
inline constexpr char16_t kParentContainer[] = u"qelreserved_parentcontainer";
inline constexpr char16_t kIsReference[] = u"qelreserved_isreference";
inline constexpr char16_t kObjectCode[] = u"qelreserved_objectcode";
inline constexpr char16_t kFlagsSuffix[] = u"qelreserved_flags";
inline constexpr char16_t kOutConnectionCount[] = u"outconnectioncount";
inline constexpr char16_t kOutConnection[] = u"outconnection";
inline constexpr char16_t kConnectionPropertyName[] = u"connection_property_name";
inline constexpr char16_t kViewerParent[] = u"Parent";
inline constexpr char16_t kChildren[] = u"Child";
inline constexpr char16_t kGraphicalPosition[] = u"GraphicalPosition";

} // namespace viewer_archive
