#include "desktop/DragAndDrop.h"

void CDragAndDropObject::paint(CQelCanvas* /*canvas*/, float /*x*/, float /*y*/) {}
