/*
 * Journals what reaches a scene manager and a shader interface while the base classes mostly go on
 * working. The scene manager's methods write their line first and then hand over to the base, so
 * anything the base adds to the same journal follows it; collectInstances answers from the lights
 * list instead. The shader interface does the reverse in begin, end, leaveMaterial and
 * applyMaterial: base first, line after. Its supportsPass and setupInstance do not reach the base.
 */
#include "scene/RecordingSceneManager.h"

#include "shader/forward/SceneShader.h"

namespace testsupport {

// Without a journal the canvas's own is used, which puts scene and canvas calls in one sequence;
// canvas must not be null then.
RecordingSceneManager::RecordingSceneManager(RecordingCanvas* canvas, Journal* journal)
    : scenemanager::SceneManager(canvas), m_journal(journal ? journal : &canvas->journal())
{
}

scenemanager::Shader* RecordingSceneManager::createShader()
{
    m_journal->call("scene.createShader");
    return scenemanager::SceneManager::createShader();
}

scenemanager::PixelMaterial* RecordingSceneManager::createMaterial(scenemanager::Shader* shader,
                                                                   ReferenceQelOB* parameters, int32_t value)
{
    m_journal->call("scene.createMaterial", {float(value)});
    return scenemanager::SceneManager::createMaterial(shader, parameters, value);
}

bool RecordingSceneManager::setMaterialState(scenemanager::PixelMaterial* material, bool leave)
{
    m_journal->call("scene.setMaterialState", {leave ? 1.0f : 0.0f});
    return scenemanager::SceneManager::setMaterialState(material, leave);
}

void RecordingSceneManager::setInstance(scenemanager::BaseInstance* instance)
{
    m_journal->call("scene.setInstance");
    scenemanager::SceneManager::setInstance(instance);
}

void RecordingSceneManager::collectInstances(const CVector3& point, scenemanager::IntLight** out, int* count)
{
    m_journal->call("scene.collectInstances", {point.x, point.y, point.z});
    if (!count)
        return;
    // On entry *count is the room in out, on return the number written: with five lights and room
    // for three it stays 3, with two lights it becomes 2. A null out gives 0. The point is
    // journaled but does not select lights.
    int found = 0;
    for (scenemanager::IntLight* light : lights) {
        if (found >= *count || !out)
            break;
        out[found++] = light;
    }
    *count = found;
}

void RecordingSceneManager::paintPass(int32_t stage, int32_t flags, ReferenceQelOB* object)
{
    m_journal->call("scene.paintPass", {float(stage), float(flags)});
    scenemanager::SceneManager::paintPass(stage, flags, object);
}

void RecordingSceneManager::setCurrentMaterial(scenemanager::PixelMaterial* material)
{
    // A null material is journaled as -1 and still passed on to the base.
    m_journal->call("scene.setCurrentMaterial", {material ? float(material->getValue()) : -1.0f});
    scenemanager::SceneManager::setCurrentMaterial(material);
}

void RecordingShaderInterface::note(const std::string& call, ReferenceQelOB* parameters)
{
    // "none" means no parameters and "?" parameters of a type other than NamedParameters. The text
    // is set on the record directly because the argument is a name, while call() is given floats
    // here.
    std::string what = "none";
    if (auto* named = dynamic_cast<NamedParameters*>(parameters))
        what = named->name;
    else if (parameters)
        what = "?";
    m_journal->add(Record::Call).text = m_name + "." + call + "(" + what + ")";
}

bool RecordingShaderInterface::supportsPass(ReferenceQelOB* /*parameters*/, int pass)
{
    m_journal->add(Record::Call).text = m_name + ".supportsPass(" + std::to_string(pass) + ")";
    // The same answer for any pass; the pass number shows up in the journal alone.
    return supported;
}

void RecordingShaderInterface::begin(scenemanager::PaintState* state)
{
    frShaderInterface::begin(state);
    m_journal->add(Record::Call).text = m_name + ".begin()";
}

void RecordingShaderInterface::end(scenemanager::PaintState* state)
{
    frShaderInterface::end(state);
    m_journal->add(Record::Call).text = m_name + ".end()";
}

void RecordingShaderInterface::leaveMaterial(scenemanager::PaintState* state, ReferenceQelOB* parameters)
{
    frShaderInterface::leaveMaterial(state, parameters);
    note("leaveMaterial", parameters);
}

void RecordingShaderInterface::applyMaterial(scenemanager::PaintState* state, ReferenceQelOB* parameters)
{
    frShaderInterface::applyMaterial(state, parameters);
    note("applyMaterial", parameters);
}

void RecordingShaderInterface::setupInstance(const CMatrix& /*matrix*/, const CMatrix& /*inverse*/,
                                             scenemanager::PaintState* /*state*/, ReferenceQelOB* parameters)
{
    // The matrices and the state are not journaled, so a test sees the order of the calls and
    // their parameters, not the transforms.
    note("setupInstance", parameters);
}

} // namespace testsupport
