#include "io/DirectoryTree.h"

#include <stdexcept>

CQelOB* CDirectoryItem::getParent() { return m_parent; }

// ---------------------------------------------------------------------------
// CDirectoryTree

CDirectoryTree::~CDirectoryTree() { clear(); }

CDirFile* CDirectoryTree::createFile(CDirDirectory* parent) { return new CDirFile(this, parent); }

CDirDirectory* CDirectoryTree::createDirectory(CDirDirectory* parent) { return new CDirDirectory(this, parent); }

CDirFile* CDirectoryTree::makeFile(CDirDirectory* parent)
{
    CDirFile* file = createFile(parent);
    m_made.emplace_back(file);
    return file;
}

CDirDirectory* CDirectoryTree::makeDirectory(CDirDirectory* parent)
{
    CDirDirectory* dir = createDirectory(parent);
    m_made.emplace_back(dir);
    return dir;
}

CDirDirectory* CDirectoryTree::getRoot()
{
    if (!m_root)
        m_root = makeDirectory(nullptr);
    return m_root;
}

void CDirectoryTree::clear()
{
    // Directories forget their items first, so no map outlives an item.
    for (auto& item : m_made)
        if (auto* dir = dynamic_cast<CDirDirectory*>(item.get()))
            dir->clear();
    m_made.clear();
    m_root = nullptr;
}

// ---------------------------------------------------------------------------
// CDirDirectory

void CDirDirectory::enter(CDirectoryItem* item)
{
    m_itemsByName.emplace(item->getName(), item);
    m_namesByItem.emplace(item, item->getName());
}

void CDirDirectory::takeOut(CDirectoryItem* item)
{
    m_itemsByName.erase(item->getName());
    m_namesByItem.erase(item);
}

void CDirDirectory::addItem(CDirectoryItem* item)
{
    if (!item)
        return;
    m_items.push_back(item);
    enter(item);
}

void CDirDirectory::insertItem(int index, CDirectoryItem* item)
{
    if (!item)
        return;
    if (index < 0 || index > static_cast<int>(m_items.size()))
        throw std::out_of_range("CDirDirectory::insertItem");
    m_items.insert(m_items.begin() + index, item);
    enter(item);
}

CDirFile* CDirDirectory::createFile(const CQelString& name)
{
    CDirFile* file = getTree()->makeFile(this);
    file->setName(name);
    addItem(file);
    return file;
}

CDirDirectory* CDirDirectory::createDirectory(const CQelString& name)
{
    CDirDirectory* dir = getTree()->makeDirectory(this);
    dir->setName(name);
    addItem(dir);
    return dir;
}

CDirectoryItem* CDirDirectory::findItem(const CQelString& path, int start, bool create)
{
    CDirDirectory* dir = this;
    for (;;) {
        if (start < 0)
            start = 0;
        int sep = path.indexOfAny(start, u"/\\");
        bool last = sep < 0;
        if (last && start >= path.length())
            return nullptr;
        int end = last ? path.length() : sep;
        CQelString part;
        path.copySubstring(part, start, end - start);
        auto found = dir->m_itemsByName.find(part);
        if (found != dir->m_itemsByName.end()) {
            if (last)
                return found->second;
            auto* sub = dynamic_cast<CDirDirectory*>(found->second);
            if (!sub)
                return nullptr;
            dir = sub;
        } else {
            if (!create)
                return nullptr;
            if (last)
                return dir->createFile(part);
            dir = dir->createDirectory(part);
        }
        start = sep + 1;
    }
}

CDirFile* CDirDirectory::findFile(const CQelString& path, bool create)
{
    return dynamic_cast<CDirFile*>(findItem(path, 0, create));
}

CDirDirectory* CDirDirectory::findDirectory(const CQelString& path, bool create)
{
    return dynamic_cast<CDirDirectory*>(findItem(path, 0, create));
}

void CDirDirectory::updateItemName(CDirectoryItem* item)
{
    auto entered = m_namesByItem.find(item);
    if (entered == m_namesByItem.end())
        return;
    CQelString old = entered->second;
    const CQelString& now = item->getName();
    if (old == now)
        return;
    m_itemsByName.erase(old);
    entered->second = now;
    m_itemsByName.emplace(now, item);
}

void CDirDirectory::removeItemAt(int index)
{
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        throw std::out_of_range("CDirDirectory::removeItemAt");
    CDirectoryItem* item = m_items[static_cast<size_t>(index)];
    m_items[static_cast<size_t>(index)] = m_items.back();
    m_items.pop_back();
    takeOut(item);
}

void CDirDirectory::removeItem(CDirectoryItem* item)
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i] == item) {
            removeItemAt(static_cast<int>(i));
            return;
        }
    }
    throw std::out_of_range("CDirDirectory::removeItem");
}

void CDirDirectory::setItemAt(int index, CDirectoryItem* item)
{
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        throw std::out_of_range("CDirDirectory::setItemAt");
    CDirectoryItem*& slot = m_items[static_cast<size_t>(index)];
    if (slot == item || !item)
        return;
    takeOut(slot);
    slot = item;
    enter(item);
}

void CDirDirectory::clear()
{
    m_items.clear();
    clearMaps();
}

void CDirDirectory::clearMaps()
{
    m_itemsByName.clear();
    m_namesByItem.clear();
}

CDirectoryItem* CDirDirectory::getItemByName(const CQelString& name) const
{
    auto found = m_itemsByName.find(name);
    return found == m_itemsByName.end() ? nullptr : found->second;
}
