// SimpleShader: the interface with every default behaviour, and its factory.
#pragma once

#include "shader/forward/ShaderInterface.h"

namespace scenemanager {
class SceneManager;
class Shader;
} // namespace scenemanager

class SimpleShader : public frShaderInterface {};

// A new scene-manager shader of the scene manager with its default vertex
// description finished and a SimpleShader for pass 0. Not yet referenced.
scenemanager::Shader* createSimpleShader(scenemanager::SceneManager* manager);
