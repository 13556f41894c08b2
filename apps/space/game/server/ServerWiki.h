// The content as wiki text with pictures: the names the pages give an item
// class's icon, and the label fitting of the recipe pictures.
#pragma once

#include "text/QelString.h"

class CQelCanvas;

namespace QelGame {

class EntityClass;

// The name made a plain file name: separators, colons, control characters
// and disk-path marks become "_" (entity names come from class files and
// mods, and may not lead out of the export folder).
CQelString plainFileName(const CQelString& name);
// "icon_" + the entity name + ".png", as a plain file name.
CQelString getItemIconFileName(EntityClass* entityClass);
// "recipe_" + the entity name + ".png", as a plain file name.
CQelString getRecipePictureFileName(EntityClass* entityClass);
// "[[Image:<icon file>|link=<item>|alt=<item>|<item>]]", or "None" for a
// class without an item module.
CQelString getItemIconWikiLink(EntityClass* entityClass);
// The text when it is narrower than 92 pixels in the canvas's font, else
// as many of its characters as fit beside "..." followed by "...".
CQelString fitLabelToWidth(const CQelString& text, CQelCanvas* canvas);

} // namespace QelGame
