/*
 * Creates a shader that draws with the default interface behaviour; only pass 0 gets an interface,
 * so in other passes the shader's dispatchers do nothing until one is set.
 */
#include "shader/forward/SimpleShader.h"

#include "shader/forward/SceneManager.h"
#include "shader/forward/SceneShader.h"
#include "vertex/VertexDescription.h"

scenemanager::Shader* createSimpleShader(scenemanager::SceneManager* manager)
{
    if (!manager)
        return nullptr;
    scenemanager::Shader* shader = manager->createShader();
    if (!shader)
        return nullptr;
    if (CQelVertexDescription* description = shader->getVertexDescription())
        description->finish();
    auto* simple = new SimpleShader;
    simple->setSceneManager(manager);
    shader->setShaderInterface(0, simple);
    return shader;
}
