#pragma once

// A concrete object for the object-base tests: its built mesh per level is a port whose
// mesh the test writes, followed by a dynamics port, bound as the primitives bind theirs
// (Preview and Render; the Preview2D inputs stay unbound).

#include "objects/Object.h"

#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"
#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <charconv>
#include <cstring>
#include <initializer_list>

namespace objecttest {

/// A built mesh that the test fills; counts its computations.
class MeshSourcePort : public OutputPort {
public:
    using OutputPort::OutputPort;
    bool Compute(Settings*) override {
        ++computeCount;
        return true;
    }
    void* Result() override { return &mesh; }
    void ClearResult() override { mesh.Clear(); }

    /// The test changed the mesh in place: consumers must see a newer source.
    void Changed() { TakeNewStamp(); }

    PackedObjDB mesh;
    int computeCount = 0;
};

class MeshObject : public Object {
public:
    /// restoreSource: the dynamics settings of a custom mesh (given from the first Rebuild
    /// on, since the flag is not compared).
    MeshObject(SceneX& scene, const char* name, bool restoreSource = false)
        : Object(scene, name), restoreSource(restoreSource) {
        Setup();
    }
    MeshObject(SceneX& scene, const char* name, const MeshObject& source) : Object(scene, name, source) { Setup(); }

    NameTable* CommandTable() const override {
        static NameTable table;
        return &table;
    }
    const char* ClassName() const override { return "MeshObject"; }
    void MarkChanged() override { SetChanged(true); }
    void RegisterCommands() override {
        Object::RegisterCommands();
        RegisterCommand("hardShadingAngle", &AngleCommand);
        RegisterEndCommand();
    }
    void BindPorts() override {
        previewDyn.geometryInput.Resolve(*this, "PreviewBuilt");
        renderDyn.geometryInput.Resolve(*this, "RenderBuilt");
        BindLevelInputs(kModePreview, "PreviewPrimitiveDyn");
        BindLevelInputs(kModeRender, "RenderPrimitiveDyn");
    }
    void Rebuild() override {
        ++rebuildCount;
        ObjectDynSettings settings;
        settings.restoreSource = restoreSource;
        previewDyn.SetSettings(settings);
        renderDyn.SetSettings(settings);
    }

    BoundingBox& GetLocalBounds(BoundingBox& out, int mode) override {
        BoundingBox* box = PortBoundsForMode(mode);
        out = box != nullptr ? *box : BoundingBox();
        return out;
    }
    bool HasAllFaces() const override { return true; }
    PackedObjDB* MeshForMode(int mode, uint32_t* outStamp = nullptr) override {
        ObjectDynPort* port = DynFor(mode);
        if (port == nullptr) return nullptr;
        auto* mesh = port->GetAs<PackedObjDB>();
        if (outStamp != nullptr) *outStamp = port->Stamp();
        return mesh;
    }
    Gradients* GradientsForMode(int mode) override { return GradientsPortFor(mode).GetAs<Gradients>(); }
    bool IsStale(int mode) override {
        ObjectDynPort* port = DynFor(mode);
        return port == nullptr || !port->IsUpToDate();
    }
    BoundingBox* PortBoundsForMode(int mode) override { return BoundsPortFor(mode).GetAs<BoundingBox>(); }

    MeshSourcePort& Built(int mode) { return mode == kModeRender ? renderBuilt : previewBuilt; }
    ObjectDynPort* DynFor(int mode) {
        if (mode == kModePreview) return &previewDyn;
        if (mode == kModeRender) return &renderDyn;
        return nullptr;
    }

    MeshSourcePort previewBuilt{*this, "PreviewBuilt"};
    MeshSourcePort renderBuilt{*this, "RenderBuilt"};
    ObjectDynPort previewDyn{*this, "PreviewPrimitiveDyn"};
    ObjectDynPort renderDyn{*this, "RenderPrimitiveDyn"};
    int rebuildCount = 0;
    bool restoreSource = false;

private:
    void Setup() {
        SetObjectType(kTypeP);
        if (CommandTable()->Count() == 0) RegisterCommands();
        for (OutputPort* port : std::initializer_list<OutputPort*>{&previewBuilt, &renderBuilt, &previewDyn, &renderDyn})
            AddNamedPort(port, port->Name().CStr());
        BindPorts();
        Rebuild();
        rebuildCount = 0;
    }

    static int AngleCommand(CommandIO& stream, CommandEnabler& object) {
        double angle = 0.0;
        if (stream.ReadDouble(&angle) != kCommandOk) return kCommandFailed;
        static_cast<MeshObject&>(object).SetHardShadingAngle(angle, false);
        return kCommandOk;
    }
};

/// Appends a packed vertex at (x, y, z) with texture coordinate (u, v) and normal +z.
inline int32_t AddVertex(PackedObjDB& mesh, float x, float y, float z, float u = 0, float v = 0) {
    mesh.flags |= PackedObjDB::kHasTexCoords | PackedObjDB::kHasNormals;
    return mesh.AddPackedVertex(Float3{x, y, z}, Float2{u, v}, Float3{0, 0, 1});
}

inline void AddPolygon(PackedObjDB& mesh, int32_t part, std::initializer_list<int32_t> corners) {
    mesh.AddFaceDirect(0, part, int32_t(corners.size()), corners.begin(), -1);
}

}  // namespace objecttest
