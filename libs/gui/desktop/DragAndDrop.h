// The object a window offers when the pointer is dragged from it
// (CEBaseWindow::createDragObject). The desktop holds it by counted reference
// while the drag runs, paints it beside the pointer every frame and hands it
// to the window under the pointer on release (CEBaseWindow::onDrop).
#pragma once

#include "core/QelOB.h"

class CQelCanvas;

class CDragAndDropObject : public ReferenceQelOB {
public:
    ~CDragAndDropObject() override = default;

    // Draws the dragged object with its top-left corner at (x, y) in canvas
    // coordinates; the base draws nothing.
    virtual void paint(CQelCanvas* canvas, float x, float y);
};
