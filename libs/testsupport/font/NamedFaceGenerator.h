// A font generator that makes one named font from one FreeType face file, so
// a test writes in a real font under a name of its own. With the DejaVu
// folder mounted (font/DejaVuFolder.h) the face is found by its file name:
//
//   qel_refptr<testsupport::NamedFaceGenerator> generator =
//       new testsupport::NamedFaceGenerator(u"MySans", u"DejaVuSans.ttf");
#pragma once

#include "font/FreeTypeFont.h"
#include "font/QelFont.h"
#include "text/QelString.h"

namespace testsupport {

class NamedFaceGenerator : public CFontGenerator {
public:
    NamedFaceGenerator(const char16_t* name, const char16_t* faceFile) : m_name(name), m_faceFile(faceFile) {}

    CBaseFont* createFont(const CQelString& name) override
    {
        if (!name.equals(m_name))
            return nullptr;
        return new CFreeTypeFont(m_faceFile);
    }

private:
    CQelString m_name;
    CQelString m_faceFile;
};

} // namespace testsupport
