// Fuzz target: string lists loaded from text files. The bytes are written to
// a file and loaded through CStringList::loadFromFile; the lines must hold no
// line break, and joining and splitting them again must give the same text.
// The look-ups and the sort then run over the list.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "core/RefPtr.h"
#include "text/StringList.h"
#include "text/TextConvert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();

    const std::string path = fuzzScratchFolder() + "list.txt";
    if (!fuzzWriteFile(path, data, size))
        return 0;

    qel_refptr<CStringList> list(new CStringList());
    list->add(CQelString(u"old"));
    list->loadFromFile(fromUtf8(path));
    if (list->size() < 1)
        __builtin_trap();
    for (int i = 0; i < list->size(); ++i) {
        const CQelString& line = list->getConst(i);
        for (int k = 0; k < line.length(); ++k)
            if (line.c_str()[k] == u'\n' || line.c_str()[k] == u'\r')
                __builtin_trap();
    }

    const CQelString text = list->getText();
    qel_refptr<CStringList> again(new CStringList());
    again->setText(text);
    if (again->size() != list->size() || !again->getText().equals(text))
        __builtin_trap();

    list->indexOf(CQelString(u"key"));
    list->indexOfKey(CQelString(u"key"));
    if (list->size() > 0)
        list->indexOfKey(list->getConst(0));
    list->sort();
    for (int i = 1; i < list->size(); ++i)
        if (list->getConst(i) < list->getConst(i - 1))
            __builtin_trap();
    return 0;
}
