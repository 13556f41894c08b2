// Class codes of the archivable engine classes and their registration.
#include "engine/EngineClasses.h"

#include "engine/Material.h"
#include "engine/Texture.h"

SCode CMaterial::GetTypeCode() { return SCode(engine_classes::kMaterial); }
SCode CSimpleTexture::GetTypeCode() { return SCode(engine_classes::kSimpleTexture); }
SCode COneTexture::GetTypeCode() { return SCode(engine_classes::kOneTexture); }
SCode COneStage::GetTypeCode() { return SCode(engine_classes::kOneStage); }
SCode CELine::GetTypeCode() { return SCode(engine_classes::kELine); }

namespace {

// Creator of a class whose constructor takes its owner (material or engine);
// instances made by the registry have none.
template <class T, class Owner>
class CEngineClassCreator : public CClassRTTI {
public:
    CEngineClassCreator(const char16_t* name, int code) : m_name(name), m_code(code)
    {
        CRTTIManager::getInstance()->registerClass(this);
    }
    SCode getObjectCode() override { return m_code; }
    CQelString getClassName() override { return CQelString(m_name, false); }
    CQelOB* createInstance(CQelOB* /*parent*/) override { return new T(static_cast<Owner*>(nullptr)); }

private:
    const char16_t* m_name;
    SCode m_code;
};

CEngineClassCreator<CMaterial, C3DEngine> gMaterialClass(u"CMaterial", engine_classes::kMaterial);
CEngineClassCreator<CSimpleTexture, CMaterial> gSimpleTextureClass(u"CSimpleTexture", engine_classes::kSimpleTexture);
CEngineClassCreator<COneTexture, CMaterial> gOneTextureClass(u"COneTexture", engine_classes::kOneTexture);
CEngineClassCreator<COneStage, CMaterial> gOneStageClass(u"COneStage", engine_classes::kOneStage);

} // namespace

QEL_REGISTER_CLASS(CELine, SCode(engine_classes::kELine));
