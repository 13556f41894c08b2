// The authored registration tables of tests/data/registration/: one row per
// registered class, module type or event class, which the audit tests
// compare with the running registries.
//
// A table is a tab-separated text file. Lines starting with '#' and empty
// lines are skipped; the first other line names the columns. A row whose
// "status" column says "pending" stands for something not built yet: the
// audits count it but do not look it up.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace gametest {

struct RegistrationRow {
    int line = 0;
    std::map<std::string, std::string> fields;

    // The field of the column; empty when the row or the table lacks it.
    const std::string& operator[](const std::string& column) const
    {
        static const std::string empty;
        auto it = fields.find(column);
        return it == fields.end() ? empty : it->second;
    }
    bool isPending() const { return (*this)["status"] == "pending"; }
};

struct RegistrationTable {
    std::vector<std::string> columns;
    std::vector<RegistrationRow> rows;

    int pendingCount() const
    {
        int count = 0;
        for (const RegistrationRow& row : rows)
            count += row.isPending() ? 1 : 0;
        return count;
    }
};

// The fields of a line (tab-separated), or of a list inside a field with
// its own separator.
inline std::vector<std::string> splitRegistrationLine(const std::string& line, char separator = '\t')
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const std::string::size_type end = line.find(separator, start);
        parts.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// The table tests/data/registration/<name>.tsv of the game library. A
// missing file, a row with more fields than columns or a table without
// rows fails the calling test.
inline RegistrationTable loadRegistrationTable(const std::string& name)
{
    RegistrationTable table;
    const std::string path = std::string(ORB_SOURCE_ROOT) + "/apps/space/game/tests/data/registration/" + name + ".tsv";
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> parts = splitRegistrationLine(line);
        if (table.columns.empty()) {
            table.columns = parts;
            continue;
        }
        EXPECT_LE(parts.size(), table.columns.size()) << path << ":" << number << " has more fields than columns";
        RegistrationRow row;
        row.line = number;
        for (size_t i = 0; i < parts.size() && i < table.columns.size(); ++i)
            row.fields[table.columns[i]] = parts[i];
        table.rows.push_back(std::move(row));
    }
    EXPECT_FALSE(table.rows.empty()) << path << " holds no rows";
    return table;
}

} // namespace gametest
