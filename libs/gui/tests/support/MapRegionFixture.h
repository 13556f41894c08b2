// A 2D resource controller over a rectangle of map cells that loads nothing,
// for the map viewer's tests: interest is counted by the real resource
// manager, so tests read what the viewer raised and released.
//
//   guitest::MapRegion region(CIntRect(-16, -16, 16, 16));
//   CLandscape viewer(desktop, form, 400, 300, region.controller.get(), nullptr, nullptr, nullptr);
//   EXPECT_EQ(region.interest(0, 0), 1);
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "math/Box.h"
#include "resource/ResourceManager.h"

namespace guitest {

class MapCells : public C2DResourceInterface {
public:
    explicit MapCells(const CIntRect& area) : m_area(area) {}
    bool canLoad(TResourceKey) override { return false; }
    bool canFree(TResourceKey) override { return false; }
    CBaseJob* createLoadJob(TResourceKey) override { return nullptr; }
    CQelOB* getResource(TResourceKey) override { return nullptr; }
    CBaseJob* createFreeJob(TResourceKey) override { return nullptr; }
    void markUpToDate(TResourceKey) override {}
    bool isUpToDate(TResourceKey) override { return true; }
    CIntRect getArea() override { return m_area; }
    // A distinct, non-null key per cell.
    TResourceKey keyAt(const CIVector2& p) override
    {
        const uintptr_t index = uintptr_t(p.y - m_area.m_min.y) * uintptr_t(m_area.width()) + uintptr_t(p.x - m_area.m_min.x);
        return reinterpret_cast<TResourceKey>(index + 1);
    }

private:
    CIntRect m_area;
};

struct MapRegion {
    explicit MapRegion(const CIntRect& area)
        : cells(new MapCells(area)), manager(new CGeneralResourceManager(cells.get())),
          controller(new C2DResourceController(manager.get(), cells.get()))
    {
    }
    // The interest the manager holds for the cell (0 without a record).
    int interest(int x, int z) const
    {
        const int n = manager->getInterest(cells->keyAt(CIVector2(x, z)));
        return n < 0 ? 0 : n;
    }

    qel_refptr<MapCells> cells;
    qel_refptr<CGeneralResourceManager> manager;
    qel_refptr<C2DResourceController> controller;
};

} // namespace guitest
