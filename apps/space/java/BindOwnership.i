// The counted members of the records mods build. A getter's proxy holds a
// reference of its own, so it stays valid when a setter replaces the
// member; a setter replaces the record's reference.

namespace QelGame {

class COstrelToolInfo;
ORB_COUNTED(COstrelToolInfo)

// The tool table of a block: every block has one (its registration and
// digging read it), so null is refused.
ORB_CHECKED(TOstrelBlockInfo::setToolInfo, !arg2, SWIG_JavaIllegalArgumentException, "tool info is null")
%extend TOstrelBlockInfo {
    QelGame::COstrelToolInfo* getToolInfo() const { return $self->ToolInfo.get(); }
    void setToolInfo(QelGame::COstrelToolInfo* info) { $self->ToolInfo = info; }
}

} // namespace QelGame
