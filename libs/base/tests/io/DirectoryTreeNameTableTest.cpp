/*
 * Exercises the in-memory directory tree and the two-way table of names and codes. A directory
 * holds its items twice, as a sequence and in a name index, and many of the checks concern moments
 * when the two differ. Paths are walked part by part from a directory, and the flag passed to the
 * find methods decides whether absent parts are created. The order of the steps matters, since
 * later lines build on the items left by earlier ones.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "io/DirectoryTree.h"
#include "io/NameTable.h"
#include "text/TextConvert.h"

namespace {

std::string nameOf(const CDirectoryItem* item) { return item ? toUtf8(item->getName()) : "<null>"; }

} // namespace

TEST(DirectoryTree, RootIsMadeOnDemand)
{
    CDirectoryTree tree;
    CDirDirectory* root = tree.getRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree.getRoot(), root);
    EXPECT_EQ(root->getParentDirectory(), nullptr);
    EXPECT_EQ(root->getTree(), &tree);
    EXPECT_TRUE(root->getName().isEmpty());
    root->findFile(u"a/b.txt", true);
    tree.clear();
    CDirDirectory* fresh = tree.getRoot();
    EXPECT_EQ(fresh->getItemCount(), 0);
    EXPECT_EQ(fresh->findFile(u"a/b.txt", false), nullptr);
}

TEST(DirectoryTree, PathsResolveAndCreate)
{
    CDirectoryTree tree;
    CDirDirectory* root = tree.getRoot();
    CDirFile* c = root->findFile(u"a/b\\c.txt", true);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(nameOf(c), "c.txt");
    CDirDirectory* b = c->getParentDirectory();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(nameOf(b), "b");
    EXPECT_EQ(nameOf(b->getParentDirectory()), "a");
    EXPECT_EQ(b->getParentDirectory()->getParentDirectory(), root);
    EXPECT_EQ(root->findFile(u"a\\b/c.txt", false), c);
    EXPECT_EQ(root->findDirectory(u"a/b", false), b);
    EXPECT_EQ(root->findDirectory(u"a/b/c.txt", false), nullptr); // the last part is a file
    EXPECT_EQ(b->findFile(u"c.txt", false), c);
    // The number is the offset where the path starts, so 3 skips "xx/"; further down, 5 lies
    // behind the end of "a" and gives null even with creation on.
    EXPECT_EQ(root->findItem(u"xx/a/b", 3, false), b);

    // Nothing is made below a file, nor for a path ending in a separator.
    EXPECT_EQ(root->findFile(u"a/b/c.txt/x", true), nullptr);
    EXPECT_EQ(b->getItemCount(), 1);
    // The call gives null, yet the part before the separator has been made, as the next line
    // shows.
    EXPECT_EQ(root->findDirectory(u"d/", true), nullptr);
    EXPECT_NE(root->findDirectory(u"d", false), nullptr);
    // A path whose last part names a directory gives no file and makes none.
    EXPECT_EQ(root->findFile(u"a/b", true), nullptr);
    EXPECT_EQ(root->findItem(u"a", 5, true), nullptr);

    // Empty parts are names like any other; names are case-sensitive.
    CDirFile* odd = root->findFile(u"/x//y", true);
    // The path splits into four names: empty, x, empty, y.
    ASSERT_NE(odd, nullptr);
    auto* unnamed = dynamic_cast<CDirDirectory*>(root->getItemByName(u""));
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->findFile(u"x//y", false), odd);
    EXPECT_EQ(root->findDirectory(u"", true), nullptr); // an empty path is no name
    EXPECT_EQ(root->findFile(u"A/b/c.txt", false), nullptr);
    EXPECT_NE(root->findFile(u"A/b/c.txt", true), c);
}

TEST(DirectoryTree, SequenceAndNameIndex)
{
    CDirectoryTree tree;
    CDirDirectory* dir = tree.getRoot();
    CDirFile* x = dir->createFile(u"x");
    CDirFile* y = dir->createFile(u"y");
    CDirFile* z = dir->createFile(u"z");
    // The items x, y, z become z, y. The removed x is not freed; it is entered again further down.
    dir->removeItemAt(0);
    ASSERT_EQ(dir->getItemCount(), 2);
    EXPECT_EQ(dir->getItem(0), z); // the last item takes the freed place
    EXPECT_EQ(dir->getItem(1), y);
    EXPECT_EQ(dir->getItemByName(u"x"), nullptr);

    // Two items under one name: the first keeps it; removing either erases it.
    CDirFile* twin = dir->createFile(u"y");
    EXPECT_EQ(dir->findFile(u"y", false), y);
    dir->removeItem(twin);
    EXPECT_EQ(dir->findFile(u"y", false), nullptr);
    EXPECT_EQ(dir->getItemCount(), 2);

    // Renaming goes through updateItemName.
    z->setName(u"zz");
    // setName changes the item alone; the index keeps the old key until updateItemName replaces
    // it.
    EXPECT_EQ(dir->findFile(u"zz", false), nullptr);
    dir->updateItemName(z);
    EXPECT_EQ(dir->findFile(u"zz", false), z);
    EXPECT_EQ(dir->findFile(u"z", false), nullptr);

    // Items of the caller's own may be entered and replaced.
    CDirFile mine(&tree, dir);
    mine.setName(u"mine");
    dir->insertItem(0, &mine);
    EXPECT_EQ(dir->getItem(0), &mine);
    EXPECT_EQ(dir->findFile(u"mine", false), &mine);
    // Takes the stack object out of the directory again before it goes out of scope.
    dir->setItemAt(0, x);
    EXPECT_EQ(dir->findFile(u"mine", false), nullptr);
    EXPECT_EQ(dir->findFile(u"x", false), x);

    // With three items the valid positions are 0 to 2, and a refused call leaves the count as it
    // was.
    EXPECT_THROW(dir->removeItemAt(3), std::out_of_range);
    EXPECT_THROW(dir->removeItemAt(-1), std::out_of_range);
    EXPECT_THROW(dir->setItemAt(3, y), std::out_of_range);
    EXPECT_THROW(dir->removeItem(&mine), std::out_of_range);
    EXPECT_THROW(dir->insertItem(9, &mine), std::out_of_range);
    EXPECT_EQ(dir->getItemCount(), 3);

    dir->clearMaps();
    EXPECT_EQ(dir->getItemCount(), 3);
    EXPECT_EQ(dir->findFile(u"x", false), nullptr);
    dir->clear();
    EXPECT_EQ(dir->getItemCount(), 0);
}

TEST(NameTable, PairsInBothDirections)
{
    // The table is shared by the whole process, so this needs code 5 and the name "a" to be
    // unregistered so far. Each direction keeps its first entry: "a" stays 5 after the pair with
    // 7, and 5 stays "a" after the pair with "b".
    EXPECT_EQ(toUtf8(nameForCode(5)), "NOCHAR");
    EXPECT_EQ(codeForName(u"a"), -1);
    registerCodeName(u"a", 5);
    registerCodeName(u"a", 7);
    EXPECT_EQ(codeForName(u"a"), 5);
    EXPECT_EQ(toUtf8(nameForCode(7)), "a");
    EXPECT_EQ(toUtf8(nameForCode(5)), "a");
    registerCodeName(u"b", 5);
    EXPECT_EQ(toUtf8(nameForCode(5)), "a");
    EXPECT_EQ(codeForName(u"b"), 5);
    EXPECT_EQ(codeForName(u"A"), -1);
}
