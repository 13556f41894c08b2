// A small in-memory model of a folder hierarchy: a tree that makes its items,
// a root made on demand, and file and directory items with a name and the
// directory that made them. A directory keeps its items in a sequence and
// indexes them by name (case-sensitive), so that a path of parts separated by
// "/" or "\" (both count, and may be mixed) can be looked up, and on request
// created, from any directory.
//
// Ownership: items made by the directory operations (createFile,
// createDirectory, findItem with create) and the root belong to the tree and
// are deleted when the tree is cleared or destroyed; callers must not delete
// them. Items that a caller makes itself (also through the tree's public
// factory operations) and enters with addItem, insertItem or setItemAt stay
// the caller's. A directory never deletes an item.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/QelOB.h"
#include "text/QelString.h"

class CDirectoryTree;
class CDirDirectory;
class CDirFile;

class CDirectoryItem : public CQelOB {
public:
    CDirectoryItem(CDirectoryTree* tree, CDirDirectory* parent) : m_tree(tree), m_parent(parent) {}
    ~CDirectoryItem() override = default;

    CDirectoryTree* getTree() const { return m_tree; }
    // The directory that made the item; null for the root.
    CDirDirectory* getParentDirectory() const { return m_parent; }
    CQelOB* getParent() override;
    const CQelString& getName() const { return m_name; }
    // Changes only the item; a directory that holds it learns of it through
    // CDirDirectory::updateItemName.
    void setName(const CQelString& name) { m_name = name; }

private:
    CDirectoryTree* m_tree;
    CDirDirectory* m_parent;
    CQelString m_name;
};

class CDirFile : public CDirectoryItem {
public:
    using CDirectoryItem::CDirectoryItem;
};

class CDirDirectory : public CDirectoryItem {
public:
    using CDirectoryItem::CDirectoryItem;
    ~CDirDirectory() override = default;

    // Appends the item and enters it under its name (an earlier item of the
    // same name keeps the name).
    void addItem(CDirectoryItem* item);
    // Inserts before position index (0 <= index <= count; other indexes
    // throw std::out_of_range) and enters the item.
    void insertItem(int index, CDirectoryItem* item);
    // A new file / directory made through the tree, named, appended, entered.
    CDirFile* createFile(const CQelString& name);
    CDirDirectory* createDirectory(const CQelString& name);

    // Resolves path from character index start; with create, makes the
    // missing directories along it and a file for the last part. Null when
    // not found, when a part before the last is a file, or when the path
    // ends at start (a path ending in a separator).
    CDirectoryItem* findItem(const CQelString& path, int start, bool create);
    CDirFile* findFile(const CQelString& path, bool create);
    CDirDirectory* findDirectory(const CQelString& path, bool create);

    // Re-enters an item of this directory after its name was changed.
    void updateItemName(CDirectoryItem* item);
    // Take the item out of the sequence and both maps; the last item moves
    // into the freed position. std::out_of_range for an index outside the
    // sequence or an item that the directory does not hold.
    void removeItem(CDirectoryItem* item);
    void removeItemAt(int index);
    // Replaces the item at the position (std::out_of_range outside).
    void setItemAt(int index, CDirectoryItem* item);
    // Empties the sequence and both maps / only the maps.
    void clear();
    void clearMaps();

    int getItemCount() const { return static_cast<int>(m_items.size()); }
    CDirectoryItem* getItem(int index) const { return m_items.at(static_cast<size_t>(index)); }
    // The item entered under the name, or null.
    CDirectoryItem* getItemByName(const CQelString& name) const;

private:
    void enter(CDirectoryItem* item);
    void takeOut(CDirectoryItem* item);

    std::vector<CDirectoryItem*> m_items;
    std::map<CQelString, CDirectoryItem*> m_itemsByName;
    std::map<CDirectoryItem*, CQelString> m_namesByItem;
};

class CDirectoryTree : public CQelOB {
public:
    CDirectoryTree() = default;
    ~CDirectoryTree() override;
    CDirectoryTree(const CDirectoryTree&) = delete;
    CDirectoryTree& operator=(const CDirectoryTree&) = delete;

    // Factories: a new item of this tree with the parent and an empty name.
    // The caller owns what they return; derived trees make derived items.
    virtual CDirFile* createFile(CDirDirectory* parent);
    virtual CDirDirectory* createDirectory(CDirDirectory* parent);

    // The root, made on first request (null parent, empty name).
    CDirDirectory* getRoot();
    // Deletes the root and every item the tree made; the next getRoot makes
    // a new, empty root.
    void clear();

    // The factories' items, kept by the tree (what the directory operations
    // use).
    CDirFile* makeFile(CDirDirectory* parent);
    CDirDirectory* makeDirectory(CDirDirectory* parent);

private:
    CDirDirectory* m_root = nullptr;
    std::vector<std::unique_ptr<CDirectoryItem>> m_made;
};
