// CStrings: the abstract list of strings with its text operations (joining,
// splitting into lines, text files, lookup by text or by "key:" prefix), and
// CStringList, its implementation over a shared vector of strings.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

class CStrings : public ReferenceADR {
public:
    // Index checked: an index outside 0 .. size - 1 throws std::out_of_range.
    virtual CQelString& get(int index) = 0;
    virtual const CQelString& getConst(int index) const = 0;
    virtual int32_t size() const = 0;
    virtual void clear() = 0;
    // 0 <= index < size (not checked).
    virtual void removeAt(int index) = 0;
    virtual void add(const CQelString& text) = 0;
    // Writes getText as a text file; false (and a log line) when saving failed.
    virtual bool saveToFile(const CQelString& fileName);
    // Loads a text file and splits it into lines; a file that cannot be
    // loaded gives one empty entry.
    virtual void loadFromFile(const CQelString& fileName);
    // Appends every string of the other list (the list itself is copied as it
    // was before the call); returns the other list's size.
    virtual int addAll(const CStrings* other);
    // Index of the first string equal to text; -1 when none.
    virtual int indexOf(const CQelString& text) const;
    // Index of the first string whose key (the text before its first ':',
    // or the whole string without one) equals key; -1 when none.
    virtual int indexOfKey(const CQelString& key) const;
    virtual void swap(int a, int b);
    // 0 <= index <= size (not checked); size appends.
    virtual void insert(int index, const CQelString& text) = 0;
    // Ascending by code units (not case-insensitive); not stable.
    virtual void sort() = 0;
    // All strings joined by line feeds (none after the last).
    virtual CQelString getText() const;
    // Clears the list and splits the text into lines: any run of carriage
    // returns and line feeds is one break; a code unit 0 ends the scan and
    // the last entry then holds the rest of the text.
    virtual void setText(const CQelString& text);
};

class CStringListInternData : public ReferenceQelOB {
public:
    std::vector<CQelString> m_strings;
};

class CStringList : public CStrings {
public:
    CStringList();
    ~CStringList() override;

    CQelString& get(int index) override;
    const CQelString& getConst(int index) const override;
    int32_t size() const override;
    void clear() override;
    void removeAt(int index) override;
    void add(const CQelString& text) override;
    void insert(int index, const CQelString& text) override;
    void sort() override;

    using CStrings::swap;

private:
    qel_refptr<CStringListInternData> m_data;
};
