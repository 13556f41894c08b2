// A coloured wire box in the 3D world, drawn by its player every frame with
// the canvas's debug lines: the outline, optionally grid lines on the faces
// the camera sees and the diagonals of chosen faces.
//
// Face flags: 1 maximum x, 2 maximum z, 4 minimum x, 8 minimum z, 0x10 the
// top (maximum y), 0x20 the bottom. With no flags and a negative spacing the
// object is a plain wire box. The player holds one reference while the box
// is listed; Destroy takes it out of the list and drops that reference, so
// other holders keep a valid (unlisted, unpainted) object. Main thread only.
#pragma once

#include "math/Box.h"
#include "math/Vector.h"
#include "server/NetInterfaces.h"

class CQelCanvas;

namespace QelGame {

class LocalPlayer;

class ClientGraphicObject : public NetGraphicObject {
public:
    static constexpr int kFaceMaxX = 1, kFaceMaxZ = 2, kFaceMinX = 4, kFaceMinZ = 8, kFaceTop = 0x10,
                         kFaceBottom = 0x20;
    // Grid lines per direction of one face at most.
    static constexpr int kMaxGridLines = 1000;

    ClientGraphicObject(LocalPlayer* player, const CBox& box, const CVector4& colour, int value, int index)
        : m_player(player), m_box(box), m_colour(colour), m_value(value), m_index(index)
    {
    }
    CQelString getClassName() override { return CQelString(u"ClientGraphicObject"); }

    // ---- NetGraphicObject
    void setVisible(bool visible) override { m_visible = visible; }
    void setGridSpacing(float spacing) override { m_gridSpacing = spacing; }
    void setBox(const CBox& box) override { m_box = box; }
    void setColor(float red, float green, float blue, float alpha) override { m_colour = CVector4(red, green, blue, alpha); }
    void setFlags(int flags) override { m_flags = flags; }
    int getFlags() override { return m_flags; }
    // Out of the player's list (the list's last entry takes its place).
    void Destroy() override;

    // The lines of the box seen from the camera position.
    void paint(CQelCanvas* canvas, const CVector3& camera) const;

    const CBox& getBox() const { return m_box; }
    const CVector4& getColor() const { return m_colour; }
    bool isVisible() const { return m_visible; }
    float getGridSpacing() const { return m_gridSpacing; }
    int getValue() const { return m_value; }
    int getIndex() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    // The player ends: the object forgets it.
    void detachPlayer()
    {
        m_player = nullptr;
        m_index = -1;
    }

private:
    LocalPlayer* m_player;
    CBox m_box;
    CVector4 m_colour;
    int m_value;
    bool m_visible = true;
    int m_flags = 0;
    float m_gridSpacing = -1.0f;
    int m_index;
};

} // namespace QelGame
