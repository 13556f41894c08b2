// Entity class graphs for the editor's tests: module descriptions made by
// hand with chosen members, child modes and child types, module instances of
// them in a stored entity class, and its data model painted on the
// recording canvas with the fixed test font (row height 8 x zoom).
//
//   class Layout : public editortest::ClassGraphTest {};
//   TEST_F(Layout, ...) {
//       auto box = describe(u"Box", 0, {input(u"In", ptFloat)});
//       auto m = add(box.get(), u"A");
//       paint(1.5625f);                  // row height 12.5
//       EXPECT_EQ(model->getDescription(m.get())->box.getHeight(), 52);
//   }
#pragma once

#include <initializer_list>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "core/RefPtr.h"
#include "font/FixedTestFont.h"
#include "graph/EntityClassDataModel.h"
#include "model/GameCanvas.h"
#include "store/Descriptions.h"
#include "store/Instances.h"
#include "store/PropertyValues.h"
#include "undo/UndoDocumentTest.h"

namespace editortest {

using QelGame::EntityClassDesc;
using QelGame::EntityModulDesc;
using QelGame::EntityModulInstance;
using QelGame::EntityModulNameDesc;

inline qel_refptr<EntityModulNameDesc> normalMember(const char16_t* name, int mode, int type)
{
    auto* member = new QelGame::EntityModulNormalPropertyDesc();
    member->setName(CQelString(name));
    member->setMode(mode);
    member->setType(type);
    return qel_refptr<EntityModulNameDesc>(member);
}
inline qel_refptr<EntityModulNameDesc> input(const char16_t* name, int type = QelGame::ptFloat)
{
    return normalMember(name, QelGame::pmInput, type);
}
inline qel_refptr<EntityModulNameDesc> source(const char16_t* name, int type = QelGame::ptFloat)
{
    return normalMember(name, QelGame::pmSource, type);
}
inline qel_refptr<EntityModulNameDesc> plain(const char16_t* name)
{
    return normalMember(name, QelGame::pmProperty, QelGame::ptInt);
}
inline qel_refptr<EntityModulNameDesc> event(const char16_t* name)
{
    auto* member = new QelGame::EntityModulEventDesc();
    member->setName(CQelString(name));
    return qel_refptr<EntityModulNameDesc>(member);
}
inline qel_refptr<EntityModulNameDesc> method(const char16_t* name)
{
    auto* member = new QelGame::EntityModulMethodDesc();
    member->setName(CQelString(name));
    return qel_refptr<EntityModulNameDesc>(member);
}
inline qel_refptr<EntityModulNameDesc> pointer(const char16_t* name, const char16_t* type)
{
    auto* member = new QelGame::EntityModulPointerPropertyDesc();
    member->setName(CQelString(name));
    member->setType(CQelString(type));
    return qel_refptr<EntityModulNameDesc>(member);
}
inline qel_refptr<EntityModulNameDesc> list(const char16_t* name, std::initializer_list<const char16_t*> types)
{
    auto* member = new QelGame::EntityModulListPropertyDesc();
    member->setName(CQelString(name));
    for (const char16_t* type : types) {
        qel_refptr<QelGame::EntityModulListPropertyDescType> entry(new QelGame::EntityModulListPropertyDescType());
        entry->setType(CQelString(type));
        member->getTypes().pushBack(entry.get());
    }
    return qel_refptr<EntityModulNameDesc>(member);
}

class ClassGraphTest : public testsupport::UndoDocumentTest {
protected:
    void SetUp() override
    {
        UndoDocumentTest::SetUp();
        // The first edit of each test starts an undo step of its own.
        CUndoTimedSnapshot::setLastTime(CUndoTimedSnapshot::kNever);
        canvas.Font()->setName(CQelString(testsupport::kFixedTestFontName));
        entity = new QelGame::GameEntityInstance();
        model = new QelEditor::CEntityClassDataModel(entity.get(), nullptr);
    }
    void TearDown() override
    {
        model = nullptr;
        entity = nullptr;
        instances.clear();
        descriptions.clear();
        UndoDocumentTest::TearDown();
    }

    // A module description (kept by the fixture) with the members, the child
    // mode and the allowed child types in order.
    EntityModulDesc* describe(const char16_t* name, int childMode,
                              std::initializer_list<qel_refptr<EntityModulNameDesc>> members = {},
                              std::initializer_list<EntityModulDesc*> children = {})
    {
        qel_refptr<EntityModulDesc> d(new EntityModulDesc());
        d->setName(CQelString(name));
        d->setChildMode(childMode);
        for (const auto& member : members)
            d->getProperties().pushBack(member.get());
        for (EntityModulDesc* child : children)
            d->getAllowChildTypes().pushBack(child);
        descriptions.push_back(qel_refptr<EntityClassDesc>(d.get()));
        return d.get();
    }
    // A class description of list elements, kept by the fixture.
    EntityClassDesc* describeElement(const char16_t* name,
                                     std::initializer_list<qel_refptr<EntityModulNameDesc>> members)
    {
        qel_refptr<EntityClassDesc> d(new EntityClassDesc());
        d->setName(CQelString(name));
        for (const auto& member : members)
            d->getProperties().pushBack(member.get());
        descriptions.push_back(d);
        return d.get();
    }
    // A module of the description at the position: top-level, or the last
    // child of the parent.
    EntityModulInstance* add(EntityClassDesc* d, const char16_t* name, EntityModulInstance* parent = nullptr,
                             CVector2 position = CVector2(0, 0))
    {
        qel_refptr<EntityModulInstance> m(new EntityModulInstance(d));
        m->setModulName(CQelString(name));
        m->setPosition(position);
        if (parent) {
            m->setParent(parent);
            parent->pushBackChild(m.get());
        } else {
            entity->pushBackModul(m.get());
        }
        instances.push_back(m);
        return m.get();
    }
    // A list element of the description appended to the module's list.
    QelGame::EntityClassInstance* addItem(EntityModulInstance* m, const char16_t* listName, EntityClassDesc* d)
    {
        qel_refptr<QelGame::EntityClassInstance> item(new QelGame::EntityClassInstance(d));
        auto* l = dynamic_cast<QelGame::EntityModulListProperty*>(m->findProperty(CQelString(listName)));
        item->setParent(m);
        l->pushBackChild(item.get());
        return item.get();
    }
    template <class T>
    static T* member(QelGame::EntityClassInstance* m, const char16_t* name)
    {
        return dynamic_cast<T*>(m->findProperty(CQelString(name)));
    }

    // A paint at the zoom with the view's visible model rectangle (all of
    // it by default).
    void paint(float zoom = 1.0f, CRect visible = CRect(-100000, -100000, 100000, 100000))
    {
        gameCanvas->setCanvas(&canvas);
        gameCanvas->setZoom(zoom);
        gameCanvas->setOffset(0, 0);
        gameCanvas->setVisibleRect(visible);
        model->paint(gameCanvas.get(), nullptr);
    }
    QelEditor::EntityDescription* desc(EntityModulInstance* m) { return model->getDescription(m); }
    // The texts drawn since the journal was last cleared.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const testsupport::Record& r : canvas.journal().all(testsupport::Record::Text))
            out.push_back(r.text);
        return out;
    }

    testsupport::FixedTestFontInstall font;
    testsupport::RecordingCanvas canvas;
    qel_refptr<QelEditor::CGameCanvas> gameCanvas{new QelEditor::CGameCanvas()};
    std::vector<qel_refptr<EntityClassDesc>> descriptions;
    qel_refptr<QelGame::GameEntityInstance> entity;
    std::vector<qel_refptr<EntityModulInstance>> instances;
    qel_refptr<QelEditor::CEntityClassDataModel> model;
};

} // namespace editortest
