// A list box's content for tests: a fixed list of entry texts, the same for
// every entity, and a log of the selections and activations it was told.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "hud/IListBoxDataModel.h"

namespace gametest {

class RecordingListModel : public QelGame::IListBoxDataModel {
public:
    struct Notice {
        std::string kind; // "select" or "activate"
        QelGame::EntityInterface* entity;
        int index;
        bool operator==(const Notice&) const = default;
    };

    explicit RecordingListModel(std::vector<CQelString> entries) : entries(std::move(entries)) {}
    int getItemCount(QelGame::Entity*) override { return static_cast<int>(entries.size()); }
    CQelString getItemText(QelGame::Entity*, int index) override { return entries.at(static_cast<size_t>(index)); }
    void selectItem(QelGame::EntityInterface* entity, int index) override
    {
        notices.push_back({"select", entity, index});
    }
    void activateItem(QelGame::EntityInterface* entity, int index) override
    {
        notices.push_back({"activate", entity, index});
    }

    std::vector<CQelString> entries;
    std::vector<Notice> notices;
};

} // namespace gametest
