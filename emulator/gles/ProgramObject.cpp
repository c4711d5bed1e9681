/*
 * Keeps the emulator's own record of program objects and program pipelines, so that queries are
 * answered from stored values. Callers push in what they learn about a program through the
 * setters; the only host queries started here are the two info log loaders. A program keeps its
 * uniforms in maps and mirrors the low locations in a flat array, and both must change together.
 * It also holds attribute state per vertex array object, tied to that object's lifetime. A
 * pipeline holds programs by stage and counts each as a use.
 */
#include "gles/IProgramObject.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/DrawInputs.h"
#include "gles/HostTextLoader.h"
#include "gles/IGlesContext.h"
#include "gles/IProgramPipelineObject.h"
#include "gles/IProgramResources.h"
#include "gles/IShaderObject.h"
#include "gles/IVertexArrayObject.h"
#include "gles/ISharedContext.h"
#include "gles/MapLookup.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

namespace gles {

// Vertex, fragment and compute shaders are kept as a pointer and a separately set name. For
// geometry and tessellation shaders the name is read from the pointer, so those have no name
// setter.
class ProgramObjectDescription : public virtual IProgramObject {
public:
    // Keeps locations in the order they were added, without looking for duplicates: a location
    // added twice is counted and visited twice.
    class TextureSamplerLocationImpl : public virtual TextureSamplerLocation {
    public:
        // A draw keeps whether a program has samplers.
        void add(GLint location) override
        {
            m_locations.push_back(location);
            noteDrawInputChange();
        }
        void clear() override
        {
            // The change is noted even when the list was already empty.
            m_locations.clear();
            noteDrawInputChange();
        }
        size_t count() const override { return m_locations.size(); }
        void forEach(const std::function<bool(GLint)>& fn) const override
        {
            // The callback ends the walk by returning false. It must not add to or clear this same
            // list, since that would invalidate the iterators of the running loop.
            for (GLint location : m_locations) {
                if (!fn(location)) {
                    return;
                }
            }
        }

    private:
        std::vector<GLint> m_locations;
    };

    class ProgramInterfaceImpl : public virtual ProgramInterface {
    public:
        // The lookup leaves the map unchanged, so asking for a property that was never set does
        // not create an entry.
        GLint getProperty(GLenum pname) const override { return findOrEmpty(m_properties, pname); }
        void setProperty(GLenum pname, GLint value) override { m_properties[pname] = value; }

    private:
        std::map<GLenum, GLint> m_properties;
    };

    explicit ProgramObjectDescription(GLuint name) : m_name(name)
    {
        // The property stores for these nine interfaces exist from the start and are not replaced
        // later. Callers can therefore fill them through getProgramInterface without creating them
        // first; an enum outside this list has no store.
        for (GLenum programInterface :
             {GL_UNIFORM, GL_UNIFORM_BLOCK, GL_ATOMIC_COUNTER_BUFFER, GL_PROGRAM_INPUT, GL_PROGRAM_OUTPUT,
              GL_TRANSFORM_FEEDBACK_VARYING, GL_BUFFER_VARIABLE, GL_SHADER_STORAGE_BLOCK,
              GL_TRANSFORM_FEEDBACK_BUFFER}) {
            m_interfaces[programInterface] = std::make_shared<ProgramInterfaceImpl>();
        }
    }

    // Hands each attached shader back to the share group and then drops the pointer. A second call
    // finds the pointers empty and does nothing. The separately stored vertex, fragment and
    // compute names are left as they were, while the geometry and tessellation names read 0 from
    // then on.
    void doReleaseChildren(IGlesContext& context) override
    {
        // These are addresses of the members, so the reset below empties the member itself and not
        // a copy of it.
        ShaderPtr* stages[] = {&m_fragmentShader, &m_vertexShader, &m_computeShader,
                               &m_geometryShader, &m_tessControlShader, &m_tessEvaluationShader};
        for (ShaderPtr* stage : stages) {
            if (*stage) {
                // The release has to come before the reset, because it needs the pointer that the
                // reset clears.
                context.getSharedContext()->releaseShaderObject(context, *stage);
                stage->reset();
            }
        }
    }

    GLint getActiveAttributeMaxLength() const override { return m_activeAttributeMaxLength; }
    GLint getActiveUniformBlockMaxNameLength() const override { return m_activeUniformBlockMaxNameLength; }
    GLint getActiveUniformMaxLength() const override { return m_activeUniformMaxLength; }
    bool isDeleteProgramCalled() const override { return m_deleteProgramCalled; }
    const ShaderPtr& getComputeShader() const override { return m_computeShader; }
    GLuint getComputeShaderId() const override { return m_computeShaderName; }
    const ShaderPtr& getFragmentShader() const override { return m_fragmentShader; }
    GLuint getFragmentShaderId() const override { return m_fragmentShaderName; }
    GLuint getGlesId() const override { return m_name; }
    bool glLinkWasCalled() const override { return m_linkWasCalled; }
    GLint getLinkStatus() const override { return m_linkStatus; }
    GLint getNumberOfActiveAttributes() const override { return m_activeAttributes; }
    GLint getNumberOfActiveUniformBlocks() const override { return m_activeUniformBlocks; }
    GLint getNumberOfActiveUniforms() const override { return m_activeUniforms; }
    // A stored number, independent of the map of varyings: clearTransformFeedbackVaryings does not
    // change it.
    GLuint getNumberOfTransformFeedbackVaryings() const override { return m_transformFeedbackVaryingCount; }
    const std::string& getProgramInfoLogFromGl() const override { return m_infoLog; }
    bool isRemoveWhenUnbound() const override { return m_removeWhenUnbound; }
    GLint getTransformFeedbackVaryingsMaxLength() const override { return m_transformFeedbackVaryingsMaxLength; }
    GLint getValidateStatus() const override { return m_validateStatus; }
    const ShaderPtr& getVertexShader() const override { return m_vertexShader; }
    GLuint getVertexShaderId() const override { return m_vertexShaderName; }
    // Points at the three values inside this object, so it is valid only as long as the program
    // lives. They are zero until they are set.
    const GLint* getComputeWorkGroupSize() const override { return m_workGroupSize; }
    bool isProgramSeparable() const override { return m_separable; }
    GLint getNumberOfActiveAtomicCounterBuffers() const override { return m_activeAtomicCounterBuffers; }
    std::shared_ptr<ProgramInterface> getProgramInterface(GLenum programInterface) const override
    {
        return findOrEmpty(m_interfaces, programInterface);
    }
    void setActiveAttributeMaxLength(GLint value) override { m_activeAttributeMaxLength = value; }
    void setActiveUniformBlockMaxNameLength(GLint value) override { m_activeUniformBlockMaxNameLength = value; }
    void setActiveUniformMaxLength(GLint value) override { m_activeUniformMaxLength = value; }
    void setDeleteProgramCalled(bool called) override { m_deleteProgramCalled = called; }
    void setComputeShader(const ShaderPtr& shader) override { m_computeShader = shader; }
    void setComputeShaderId(GLuint name) override { m_computeShaderName = name; }
    void setFragmentShader(const ShaderPtr& shader) override { m_fragmentShader = shader; }
    void setFragmentShaderId(GLuint name) override { m_fragmentShaderName = name; }
    // The link flag and the link status may arrive in either order. With status 1 set first,
    // m_knownLinked stays false until this call turns it true; with this call first, it stays
    // false until setLinkStatus(1).
    void setGlLinkWasCalled() override
    {
        m_linkWasCalled = true;
        m_knownLinked = m_linkStatus != 0;
    }
    void setLinkStatus(GLint status) override
    {
        m_linkStatus = status;
        // A nonzero status alone is not enough: without a recorded link call the program does not
        // count as linked.
        m_knownLinked = m_linkWasCalled && m_linkStatus != 0;
    }
    void setNumberOfActiveAttributes(GLint value) override { m_activeAttributes = value; }
    void setNumberOfActiveUniformBlocks(GLint value) override { m_activeUniformBlocks = value; }
    void setNumberOfActiveUniforms(GLint value) override { m_activeUniforms = value; }
    void setNumberOfTransformFeedbackVaryings(GLuint value) override { m_transformFeedbackVaryingCount = value; }
    void setProgramInfoLogFromGl(const std::string& log) override { m_infoLog = log; }
    void setRemoveWhenUnbound(bool remove) override { m_removeWhenUnbound = remove; }
    void setTransformFeedbackVaryingsMaxLength(GLint value) override { m_transformFeedbackVaryingsMaxLength = value; }
    void setValidateStatus(GLint status) override { m_validateStatus = status; }
    void setVertexShader(const ShaderPtr& shader) override { m_vertexShader = shader; }
    void setVertexShaderId(GLuint name) override { m_vertexShaderName = name; }
    // Reads exactly three values, so the pointer must not be null and must have three elements
    // behind it.
    void setComputeWorkGroupSize(const GLint* size) override { std::copy(size, size + 3, m_workGroupSize); }
    void setProgramSeparable(bool separable) override { m_separable = separable; }
    void setNumberOfActiveAtomicCounterBuffers(GLint value) override { m_activeAtomicCounterBuffers = value; }
    std::shared_ptr<TextureSamplerLocation> externalTextureSamplerLocations() const override
    {
        return m_externalSamplers;
    }
    std::shared_ptr<TextureSamplerLocation> textureSamplerLocations() const override { return m_allSamplers; }
    std::shared_ptr<TextureSamplerLocation> textureSamplerLocations2d() const override { return m_samplers2d; }
    // Returns a plain pointer to spare the caller the reference count. It stays valid for the life
    // of the program, because the set is made with the object and is emptied rather than replaced.
    const TextureSamplerLocation* findTextureSamplerLocations() const override { return m_allSamplers.get(); }
    const TextureSamplerLocation* findExternalTextureSamplerLocations() const override
    {
        return m_externalSamplers.get();
    }
    // Looks up by address, which alone does not identify a vertex array object, so the record's
    // owner is checked as well. The result shares ownership and stays usable after the record is
    // removed.
    std::shared_ptr<IProgramObjectVAOBinding> getProgramObjectVAOBinding(const IVertexArrayObject* vao) const override
    {
        auto it = m_vaoBindings.find(vao);
        // An expired owner was another object at the same address.
        if (it == m_vaoBindings.end() || it->second.owner.expired()) {
            return {};
        }
        return it->second.binding;
    }
    // Creates the binding on first use. Without a context it starts with no flags, so every
    // attribute reads as not disabled until one is set. An empty vao leaves a record that already
    // counts as expired, so each such call returns a new binding.
    std::shared_ptr<IProgramObjectVAOBinding>
    getOrAllocateProgramObjectVAOBinding(const std::shared_ptr<IVertexArrayObject>& vao) override
    {
        auto binding = getProgramObjectVAOBinding(vao.get());
        if (!binding) {
            binding = IProgramObjectVAOBinding::create(nullptr);
            setProgramObjectVAOBinding(vao, binding);
        }
        return binding;
    }
    // The same lookup as getProgramObjectVAOBinding, but without touching the binding's reference
    // count. The pointer can dangle once the record is removed or replaced, so it should not be
    // kept.
    IProgramObjectVAOBinding* findProgramObjectVAOBinding(const IVertexArrayObject* vao) const override
    {
        auto it = m_vaoBindings.find(vao);
        return it == m_vaoBindings.end() || it->second.owner.expired() ? nullptr : it->second.binding.get();
    }
    std::shared_ptr<ITransformFeedbackVarying> getOrAllocateTransformFeedbackVaryings(GLuint index) override
    {
        // The reference is to the slot in the map, which the lookup creates empty if needed; the
        // assignment below therefore stores the new varying for later calls.
        auto& varying = m_transformFeedbackVaryings[index];
        if (!varying) {
            varying = ITransformFeedbackVarying::create();
        }
        return varying;
    }
    std::shared_ptr<IUniformBlock> getUniformBlock(GLuint index) const override
    {
        return findOrEmpty(m_uniformBlocks, index);
    }
    std::shared_ptr<IUniformProperties> getUniformPropertiesIndex(GLint index) const override
    {
        return findOrEmpty(m_uniformsByIndex, index);
    }
    std::shared_ptr<IUniformProperties> getUniformPropertiesLocation(GLint location) const override
    {
        return findOrEmpty(m_uniformsByLocation, location);
    }
    IUniformProperties* findUniformPropertiesLocation(GLint location) const override
    {
        // The cast lets one comparison cover both bounds: location -1 becomes 4294967295, fails
        // the test and goes on to the map. An empty slot is returned as null without asking the
        // map, which holds nothing else for that location since both are written together.
        if (static_cast<GLuint>(location) < m_uniformsAtLocation.size())
            return m_uniformsAtLocation[static_cast<GLuint>(location)].uniform;
        auto it = m_uniformsByLocation.find(location);
        return it == m_uniformsByLocation.end() ? nullptr : it->second.get();
    }
    GLenum getActiveAttributeType(GLuint index) const override { return findOrEmpty(m_activeAttributeTypes, index); }
    void clearTransformFeedbackVaryings() override { m_transformFeedbackVaryings.clear(); }
    void clearUniformBlocks() override { m_uniformBlocks.clear(); }
    void clearUniformProperties() override { m_uniforms.clear(); }
    void addUniformProperties(const std::shared_ptr<IUniformProperties>& properties) override
    {
        m_uniforms.push_back(properties);
    }
    void setActiveAttributeType(GLuint index, GLenum type) override { m_activeAttributeTypes[index] = type; }
    void setProgramObjectVAOBinding(const std::shared_ptr<IVertexArrayObject>& vao,
                                    const std::shared_ptr<IProgramObjectVAOBinding>& binding) override
    {
        // Objects of released contexts leave their records behind.
        for (auto it = m_vaoBindings.begin(); it != m_vaoBindings.end();) {
            // Erasing invalidates the iterator, so the loop continues from the one that erase
            // returns. Sweeping on each store keeps records of dead objects from piling up.
            it = it->second.owner.expired() ? m_vaoBindings.erase(it) : std::next(it);
        }
        // Replaces whatever was stored under this address. The owner is kept weakly, so the record
        // does not keep the vertex array object alive.
        m_vaoBindings[vao.get()] = VaoRecord{vao, binding};
    }
    void setUniformBlock(GLuint index, const std::shared_ptr<IUniformBlock>& block) override
    {
        m_uniformBlocks[index] = block;
    }
    void setUniformPropertiesIndex(GLint index, const std::shared_ptr<IUniformProperties>& properties) override
    {
        m_uniformsByIndex[index] = properties;
    }
    // Stores a description under its location and refreshes the flat array that serves the fast
    // lookups. Type and size are copied at this moment; a later change to the description reaches
    // the array only when it is set here again.
    void setUniformPropertiesLocation(GLint location, const std::shared_ptr<IUniformProperties>& properties) override
    {
        // This may free the description stored before. For a low location the raw pointer to it is
        // overwritten further down in the same call, so no lookup after the call meets the old
        // one.
        m_uniformsByLocation[location] = properties;
        // Locations 0 to 4095 also go into the array. Negative and higher ones live in the map
        // alone, which bounds the array however large a location is.
        if (location >= 0 && location < kDenseLocations) {
            // Grows just far enough, with null entries in the gap: with 3 slots and location 7 the
            // array gets 8 slots, and 3 to 6 stay empty.
            if (static_cast<size_t>(location) >= m_uniformsAtLocation.size())
                m_uniformsAtLocation.resize(static_cast<size_t>(location) + 1, LowLocationUniform{nullptr, 0, 0});
            // Null properties empty the slot. The map then holds a null pointer for the location,
            // so both ways of looking it up give null.
            m_uniformsAtLocation[static_cast<size_t>(location)] =
                properties ? LowLocationUniform{properties.get(), properties->getType(), properties->getSize()}
                           : LowLocationUniform{nullptr, 0, 0};
            // The inherited pointer and count expose the array to readers that bypass the virtual
            // lookup. Growing may move the storage, so both have to be renewed after every change
            // that can resize it.
            m_lowLocations = m_uniformsAtLocation.data();
            m_lowLocationCount = static_cast<GLuint>(m_uniformsAtLocation.size());
        }
    }
    // Erases by address whether or not the owner is still alive; an unknown address is ignored.
    void removeProgramObjectVAOBinding(const IVertexArrayObject* vao) override { m_vaoBindings.erase(vao); }
    // Gives out the list itself, so callers fill and clear it in place. A reference or iterator to
    // an element does not survive a change that reallocates the vector.
    std::vector<Variable>& inputVariables() override { return m_inputs; }
    std::vector<Variable>& outputVariables() override { return m_outputs; }
    // Only stores the pointer. A shader that was set before is dropped here without going through
    // releaseShaderObject, unlike in doReleaseChildren.
    void setGeometryShader(ShaderPtr shader) override { m_geometryShader = std::move(shader); }
    ShaderPtr getGeometryShader() const override { return m_geometryShader; }
    GLuint getGeometryShaderId() const override { return nameOf(m_geometryShader); }
    void setTessControlShader(ShaderPtr shader) override { m_tessControlShader = std::move(shader); }
    ShaderPtr getTessControlShader() const override { return m_tessControlShader; }
    GLuint getTessControlShaderId() const override { return nameOf(m_tessControlShader); }
    void setTessEvaluationShader(ShaderPtr shader) override { m_tessEvaluationShader = std::move(shader); }
    ShaderPtr getTessEvaluationShader() const override { return m_tessEvaluationShader; }
    GLuint getTessEvaluationShaderId() const override { return nameOf(m_tessEvaluationShader); }
    GLenum getFeedbackPrimitiveMode() const override { return m_feedbackPrimitiveMode; }
    void setFeedbackPrimitiveMode(GLenum mode) override { m_feedbackPrimitiveMode = mode; }

    // The stored label is the truncated one, so getLabel may return less than was passed in.
    void setLabel(const std::string& label) override { m_label = khrdebug::truncateLabel(label); }
    const std::string& getLabel() const override { return m_label; }

private:
    // An empty stage reads as 0, the name that GL uses for no object.
    static GLuint nameOf(const ShaderPtr& shader) { return shader ? shader->getGlesId() : 0; }

    GLuint m_name;
    bool m_deleteProgramCalled = false;
    // Independent of the pointer below: setComputeShader does not update it, so a caller that
    // attaches or detaches a shader has to set both. The same holds for the fragment and vertex
    // names.
    GLuint m_computeShaderName = 0;
    ShaderPtr m_computeShader;
    GLuint m_fragmentShaderName = 0;
    ShaderPtr m_fragmentShader;
    GLint m_linkStatus = 0;
    bool m_linkWasCalled = false;
    std::string m_infoLog;
    // Keyed by the index of the active attribute, which in GL is not the same number as its
    // location.
    std::map<GLuint, GLenum> m_activeAttributeTypes;
    GLint m_activeAttributeMaxLength = 0;
    GLint m_activeUniformBlockMaxNameLength = 0;
    GLint m_activeUniformMaxLength = 0;
    GLint m_activeAttributes = 0;
    GLint m_activeUniformBlocks = 0;
    GLint m_activeUniforms = 0;
    std::vector<std::shared_ptr<IUniformProperties>> m_uniforms;
    std::map<GLint, std::shared_ptr<IUniformProperties>> m_uniformsByIndex;
    std::map<GLint, std::shared_ptr<IUniformProperties>> m_uniformsByLocation;
    // The same descriptions by low location, for the uniform setters' lookup
    // on every call: a null slot is a location without one. The map keeps
    // them alive; locations from kDenseLocations on are looked up there.
    static constexpr GLint kDenseLocations = 4096;
    std::vector<LowLocationUniform> m_uniformsAtLocation;
    // The three sets are created with the program and keep their identity, so a relink empties and
    // refills them through the shared interface.
    std::shared_ptr<TextureSamplerLocation> m_externalSamplers = std::make_shared<TextureSamplerLocationImpl>();
    std::shared_ptr<TextureSamplerLocation> m_allSamplers = std::make_shared<TextureSamplerLocationImpl>();
    std::shared_ptr<TextureSamplerLocation> m_samplers2d = std::make_shared<TextureSamplerLocationImpl>();
    GLuint m_transformFeedbackVaryingCount = 0;
    // Ties a binding to the vertex array object it was made for. The map key is only an address,
    // which the allocator may reuse; the weak owner tells whether the original object still
    // exists.
    struct VaoRecord {
        std::weak_ptr<const IVertexArrayObject> owner;
        std::shared_ptr<IProgramObjectVAOBinding> binding;
    };
    std::map<const IVertexArrayObject*, VaoRecord> m_vaoBindings;
    std::map<GLuint, std::shared_ptr<ITransformFeedbackVarying>> m_transformFeedbackVaryings;
    std::map<GLuint, std::shared_ptr<IUniformBlock>> m_uniformBlocks;
    GLint m_validateStatus = 0;
    GLuint m_vertexShaderName = 0;
    ShaderPtr m_vertexShader;
    bool m_removeWhenUnbound = false;
    GLint m_transformFeedbackVaryingsMaxLength = 0;
    GLint m_workGroupSize[3] = {0, 0, 0};
    // Stands for no mode until setFeedbackPrimitiveMode is called.
    GLenum m_feedbackPrimitiveMode = NO_FEEDBACK_PRIMITIVE_MODE;
    bool m_separable = false;
    GLint m_activeAtomicCounterBuffers = 0;
    std::map<GLenum, std::shared_ptr<ProgramInterface>> m_interfaces;
    std::vector<Variable> m_inputs;
    std::vector<Variable> m_outputs;
    ShaderPtr m_geometryShader;
    ShaderPtr m_tessControlShader;
    ShaderPtr m_tessEvaluationShader;
    std::string m_label;
};

std::shared_ptr<IProgramObject> IProgramObject::create(GLuint name)
{
    return std::make_shared<ProgramObjectDescription>(name);
}

// Passes the host's length query and text query to the shared loader as member function pointers.
// The pair does not depend on the call, so it is built once.
std::string IProgramObject::loadProgramInfoLog(IGlesContext& context, GLuint program, GLint* length)
{
    static const HostTextQuery query = {&GLApiInterface::glGetProgramiv, GL_INFO_LOG_LENGTH,
                                        &GLApiInterface::glGetProgramInfoLog};
    return loadHostText(context, query, program, length);
}

// Remembers which program serves each shader stage. Stage names are not stored but read from the
// held programs, so they cannot differ from them. The active program is kept as a bare name and
// takes no part in the usage counting.
class ProgramPipelineObject : public virtual IProgramPipelineObject {
public:
    explicit ProgramPipelineObject(GLuint name) : m_name(name) {}

    void setVertexShaderStageProgram(ProgramPtr program) override { setStage(m_vertex, std::move(program)); }
    void setFragmentShaderStageProgram(ProgramPtr program) override { setStage(m_fragment, std::move(program)); }
    void setComputeShaderStageProgram(ProgramPtr program) override { setStage(m_compute, std::move(program)); }
    void setGeometryShaderStageProgram(ProgramPtr program) override { setStage(m_geometry, std::move(program)); }
    void setTessEvaluationShaderStageProgram(ProgramPtr program) override
    {
        setStage(m_tessEvaluation, std::move(program));
    }
    void setTessControlShaderStageProgram(ProgramPtr program) override { setStage(m_tessControl, std::move(program)); }
    // Stores the name only: this neither counts as a use of the program nor keeps it alive.
    void setActiveShaderProgramID(GLuint name) override { m_activeProgram = name; }
    void setProgramPipelineInfoLogFromGl(const std::string& log) override { m_infoLog = log; }
    void setInitialised(bool initialised) override { m_initialised = initialised; }
    void setValidateStatus(bool status) override { m_validateStatus = status; }
    GLuint getVertexShaderStageProgramID() const override { return nameOf(m_vertex); }
    GLuint getFragmentShaderStageProgramID() const override { return nameOf(m_fragment); }
    GLuint getComputeShaderStageProgramID() const override { return nameOf(m_compute); }
    GLuint getGeometryShaderStageProgramID() const override { return nameOf(m_geometry); }
    GLuint getTessEvaluationShaderStageProgramID() const override { return nameOf(m_tessEvaluation); }
    GLuint getTessControlShaderStageProgramID() const override { return nameOf(m_tessControl); }
    GLuint getActiveShaderProgramID() const override { return m_activeProgram; }
    const std::string& getProgramPipelineInfoLogFromGl() const override { return m_infoLog; }
    GLuint getGlesId() const override { return m_name; }
    bool isInitialised() const override { return m_initialised; }
    bool getValidateStatus() const override { return m_validateStatus; }

    void setLabel(const std::string& label) override { m_label = khrdebug::truncateLabel(label); }
    const std::string& getLabel() const override { return m_label; }

private:
    static GLuint nameOf(const ProgramPtr& program) { return program ? program->getGlesId() : 0; }

    // A stage holds one usage count of its program; the count it gives back
    // does not release the program through the share group.
    static void setStage(ProgramPtr& stage, ProgramPtr program)
    {
        // Setting the program that is already there lowers its count and raises it again, so it
        // ends unchanged. The parameter holds its own reference meanwhile, which keeps the object
        // alive through the exchange.
        if (stage) {
            stage->decUsageCount();
        }
        // Drops this stage's reference to the old program, so its count has to be given back
        // before. An empty argument leaves the stage without a program.
        stage = std::move(program);
        if (stage) {
            stage->incUsageCount();
        }
    }

    GLuint m_name;
    ProgramPtr m_vertex;
    ProgramPtr m_fragment;
    ProgramPtr m_compute;
    ProgramPtr m_geometry;
    ProgramPtr m_tessControl;
    ProgramPtr m_tessEvaluation;
    GLuint m_activeProgram = 0;
    std::string m_infoLog;
    bool m_initialised = false;
    bool m_validateStatus = false;
    std::string m_label;
};

std::shared_ptr<IProgramPipelineObject> IProgramPipelineObject::create(GLuint name)
{
    return std::make_shared<ProgramPipelineObject>(name);
}

// Works like the program log loader, with the pipeline versions of the two host queries.
std::string IProgramPipelineObject::loadProgramPipelineInfoLog(IGlesContext& context, GLuint pipeline, GLint* length)
{
    static const HostTextQuery query = {&GLApiInterface::glGetProgramPipelineiv, GL_INFO_LOG_LENGTH,
                                        &GLApiInterface::glGetProgramPipelineInfoLog};
    return loadHostText(context, query, pipeline, length);
}

} // namespace gles
