// The item record mods fill to describe an inventory item (its texts,
// icons, cost and weight); read when the item class is built.
#pragma once

#include "text/QelString.h"

namespace QelGame {

struct TOstrelItemInfo {
    CQelString Name;        // entity class name
    CQelString PublicName;  // the name shown to the player
    CQelString Description; // HTML
    float Cost = 0;
    float Weight = 0;
    int ListPosition = 0;
    int Unused = 0; // read by nothing
    int IconMode = 0;
    CQelString Help;
    CQelString Icon1File;
    CQelString Icon1XMLName;
    CQelString Icon2File;
    CQelString Icon2XMLName;
    CQelString Icon1FileXML; // the icon layer description of Icon1File
    CQelString Icon2FileXML;
    bool UseAble = true;
};

} // namespace QelGame
