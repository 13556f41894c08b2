// The program objects of the shader interfaces and the frame of the
// generated program shaders.
//
// CBaseShaderProgram: what a shader interface calls on its program. The
// defaults do nothing and answer none, "noname", "notype" and 0.
//
// CGeneratedShaderProgram: a program whose GLSL texts are fixed lines. At the
// first bind it writes both texts line by line (each line followed by a line
// feed), compiles both stages, links and looks up one uniform location per
// property in property order. A stage that does not compile or a program
// that does not link has its logs and numbered source written to standard
// error by the shader and program objects; the program is then unusable:
// it binds no program (none is current), the interface answers false to
// supportsPass and canDraw, and its draws are skipped; the process goes on.
//
// CProgramShaderInterface: the interface part of a generated triple, with
// the vertex description, the change tracker (capacity 256), the empty
// program manager and the program. begin marks every property changed and
// binds the program (made on first use); applyMaterial copies the material
// (copyMaterial), flushes the change list (flushChanges) and uploads every
// property (setUniforms; the program sends only values that differ from
// what it holds, GLSLProgram); end unbinds the program's texture units and makes
// no program current.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "shader/forward/ProgramManager.h"
#include "shader/forward/ShaderInterface.h"
#include "shader/forward/UpdateSystem.h"

class CQelCanvas;
class CQelVertexDescription;
class GLSLProgram;

namespace scenemanager {
class SceneManager;
class Shader;
} // namespace scenemanager

// The annotation comment lines that some fragment texts carry after their
// uniform declarations. GLSL ignores them; they are part of the text.
namespace shaderannotation {
extern const char* const kBaseTexture;       // //property BaseTexture(...)
extern const char* const kOnePixelInTexture; // //property OnePixelInTexture(...)
extern const char* const kFragmentToTexture; // //property FragmentToTexture(...)
extern const char* const kSourceRect;        // //property SourceRect(...)
extern const char* const kPositionVarying;   // //varying Position(...)
} // namespace shaderannotation

class CBaseShaderProgram : public ReferenceQelOB {
public:
    ~CBaseShaderProgram() override = default;

    virtual GLSLProgram* getProgram() const { return nullptr; }
    virtual void createProgram(frShaderInterface* /*shader*/, CQelCanvas* /*canvas*/) {}
    virtual void bind(frShaderInterface* /*shader*/, CQelCanvas* /*canvas*/) {}
    virtual void setUniforms(frShaderInterface* /*shader*/, CQelCanvas* /*canvas*/) {}
    virtual void resetTextureUnits(frShaderInterface* /*shader*/, CQelCanvas* /*canvas*/) {}
    virtual std::string getName() const { return "noname"; }
    virtual std::string getTypeName() const { return "notype"; }
    virtual int32_t getProgramFlags() const { return 0; }
};

class CProgramShaderInterface;

class CGeneratedShaderProgram : public CBaseShaderProgram {
public:
    // The shader owns the program; the back pointer is not counted.
    explicit CGeneratedShaderProgram(CProgramShaderInterface* shader) : m_shader(shader) {}
    ~CGeneratedShaderProgram() override;

    GLSLProgram* getProgram() const override { return m_program.get(); }
    // Builds the program once; later calls do nothing.
    void createProgram(frShaderInterface* shader, CQelCanvas* canvas) override;
    // Builds the program when it was not tried yet, then makes it current
    // through the shader's canvas (no call when it is current already). An
    // unusable program makes no program current.
    void bind(frShaderInterface* shader, CQelCanvas* canvas) override;
    // Unbinds the texture units the program uses, then makes no program
    // current.
    void resetTextureUnits(frShaderInterface* shader, CQelCanvas* canvas) override;
    std::string getName() const override { return "BaseShader"; }
    std::string getTypeName() const override { return "glsl"; }

    // True once createProgram made the GPU program (also when it failed).
    virtual bool hasProgram() const { return m_program.get() != nullptr; }
    // Made and linked.
    bool isUsable() const { return m_usable; }
    bool wasTried() const { return m_tried; }

    // The texts, one line per entry (without line feeds), and the uniform
    // names in property order.
    virtual std::vector<std::string> vertexLines() const = 0;
    virtual std::vector<std::string> fragmentLines() const = 0;
    virtual std::vector<std::string> uniformNames() const = 0;
    // The number of texture units the program uses (units 0..n-1).
    virtual int textureUnitCount() const { return 0; }

    // The lines joined, each followed by a line feed.
    static std::string joinLines(const std::vector<std::string>& lines);
    // The location of property index, -1 before linking or when inactive.
    int location(int index) const;

protected:
    CProgramShaderInterface* m_shader;
    qel_refptr<GLSLProgram> m_program;
    std::vector<int> m_locations;
    bool m_tried = false;
    bool m_usable = false;
};

class CProgramShaderInterface : public frShaderInterface {
public:
    CProgramShaderInterface();
    ~CProgramShaderInterface() override;

    bool supportsPass(ReferenceQelOB* parameters, int pass) override;
    void begin(scenemanager::PaintState* state) override;
    void end(scenemanager::PaintState* state) override;
    void applyMaterial(scenemanager::PaintState* state, ReferenceQelOB* parameters) override;
    bool canDraw() const override;

    // Records the changes of the material's values (the parameters of a
    // pixel material; a parameter object of another class is ignored).
    virtual void copyMaterial(ReferenceQelOB* material) = 0;
    // Drains the change list, sending what the entries stand for, and ends
    // the cycle.
    virtual void flushChanges();
    // Builds the interface's vertex description on the canvas.
    virtual void buildVertexDescription();

    // Stores the canvas and builds the vertex description.
    void attachCanvas(CQelCanvas* canvas);
    // Stores the canvas and marks every property changed.
    void setCanvasAndMark(CQelCanvas* canvas);

    CQelVertexDescription* getVertexDescription() const { return m_vertexDescription.get(); }
    CUpdateSystem& updates() { return m_updates; }
    CBaseProgramManager& programManager() { return m_programManager; }
    CBaseShaderProgram* getShaderProgram() const { return m_program.get(); }
    CGeneratedShaderProgram* getGeneratedProgram() const;
    // The pass mask the factory gives the scene-manager shader.
    virtual int32_t passMask() const { return 1; }
    int32_t answerZero() const { return 0; }

protected:
    void setProgramObject(CBaseShaderProgram* program) { m_program = program; }

    qel_refptr<CQelVertexDescription> m_vertexDescription;
    CUpdateSystem m_updates{256};
    CBaseProgramManager m_programManager;
    qel_refptr<CBaseShaderProgram> m_program;
};

// The factory frame of the generated triples: a new scene-manager shader of
// the manager, the interface attached to the manager and its canvas, its
// vertex description given to the shader, the pass mask set and the
// interface installed for pass 0. Not yet referenced.
scenemanager::Shader* installProgramShader(scenemanager::SceneManager* manager,
                                           CProgramShaderInterface* shaderInterface);
