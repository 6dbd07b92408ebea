// The "3D.." group: 3D mode and render settings, primitives and shapes,
// projections, the world transform and its stack, matrices and the frustum,
// lights, d3d models, alpha blending and the texture flush.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "builtins/Function_Args.h"
#include "builtins/Function_FileBodies.h"
#include "builtins/Function_GraphicBodies.h"
#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "core/File/LoadSave.h"
#include "core/State/State.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/D3D/D3D_Light.h"
#include "graphics/D3D/D3D_Model.h"
#include "graphics/D3D/D3D_Primitive.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Matrix/Graphics_Matrix.h"
#include "graphics/Texture/Graphics_Texture.h"

namespace
{
// Binds the script names for 3D drawing to bodies that unpack SValue arguments and pass them to
// the D3D, matrix, batch and texture layers. Init3DFunctions registers the table of names, bodies
// and argument counts. Functions that take only floats are wrapped by the Floats template, those
// that answer a bool by Answer, and the rest have a body of their own for colours, textures, flags
// or arrays. Model commands are not drawn at once but appended to a model, which d3d_model_draw
// plays back. The state kept here is the frustum: frustum_build takes it from the view and
// projection matrices of that moment, so it has to run again after the camera changes and before
// frustum_test_sphere is asked.
constexpr double kDegToRad = 0.01745329238474369;  // pi/180 from single-precision pi

// The planes of the last frustum_build: left, right, top, bottom, near, far.
struct SFrustum
{
    // Each plane is a, b, c, d, with a point on the inner side when a*x + b*y + c*z + d is 0 or
    // more.
    float planes[6][4];
    // Before the first frustum_build all six planes are the same and pass through the origin. A
    // sphere of radius 1 at (1, 0, 0) gives -99998 and is outside; one at (-1, 0, 0) gives 100000
    // and is inside.
    SFrustum()
    {
        for (auto& p : planes)
        {
            p[0] = p[1] = p[2] = -99999.0f;
            p[3] = 0;
        }
    }
};
// Written by F_FrustumBuild and read by F_FrustumTestSphere.
TLayerState<SFrustum> g_Frustum(EStateLayer::Builtins, "frustum");

float F(const SValue* args, int32_t i)
{
    return Arg_Float(args, i);
}

// Bodies that pass their arguments, rounded to floats, straight on.
template <typename... P>
constexpr size_t ArityOf(void (*)(P...))
{
    // The count comes from the pointer's type alone; the pointer is neither named nor called. It
    // matches functions returning void only, so one that returns bool goes through Answer instead.
    return sizeof...(P);
}
template <auto Op>
void Floats(FUNCTION_ARGS)
{
    // Expands to one argument per parameter: for a function of three floats, Op(F(args, 0),
    // F(args, 1), F(args, 2)). The argument count is not looked at, so the number in the table
    // must equal the function's parameter count.
    [&]<size_t... I>(std::index_sequence<I...>) { Op(F(args, static_cast<int32_t>(I))...); }(
        std::make_index_sequence<ArityOf(Op)>{});
}
// Bodies that answer 1 or 0.
template <bool (*Op)()>
void Answer(FUNCTION_ARGS)
{
    Result_Real(result, Op() ? 1 : 0);
}

// Passes through float before it is widened again, so alpha has single precision: 0.1 arrives as
// about 0.1000000015.
double Alpha(const SValue* args, int32_t i)
{
    return static_cast<double>(Arg_Float(args, i));
}

// Light colours: truncated to 64 bits, the low 32 bits kept.
uint32_t LightColour(const SValue* args, int32_t i)
{
    return Real_ToUInt32Wrap(Arg_Real(args, i));
}

// True for an empty argument list.
bool AllReals(const SValue* args, int32_t argc)
{
    for (int32_t i = 0; i < argc; ++i)
        if (!SValue_IsReal(&args[i]))
            return false;
    return true;
}

// Returns void like the script bodies, so they can write "return Fatal(...)" to report and leave
// in one step, with the result not yet written.
void Fatal(const char* text)
{
    Code_Error_ShowRuntime(text, true);
}

// Widens floats to the doubles of a script array. The count may not exceed 16, the size of the
// buffer; d3d_transform_vertex uses it with 3.
void MatrixResult(SValue* result, const float* m, int32_t count = 16)
{
    double v[16];
    for (int32_t i = 0; i < count; ++i)
        v[i] = m[i];
    Graphic_MakeRealArray(result, count, v);
}

// The first row of an array holding exactly 16 values, rounded to floats.
bool MatrixArg(const SValue* value, Matrix* out)
{
    // Reads the array member directly, so callers check SValue_IsArray first. Rows after the first
    // are ignored, and the output is left alone when the shape is wrong.
    const SArray* block = value->array;
    if (!block || block->rowCount < 1 || !block->rows || block->rows[0].length != 16)
        return false;
    for (int32_t i = 0; i < 16; ++i)
        out->m[i] = static_cast<float>(SValue_AsReal(&block->rows[0].values[i]));
    return true;
}

// 0 view, 1 projection, 2 world; -1 after the report.
int32_t MatrixType(const SValue* value)
{
    int32_t type = Real_ToInt32(SValue_AsReal(value));
    // Translates the script's numbering into the renderer's own slots, so the two need not agree.
    // The range check comes before the lookup, and callers stop on a negative slot.
    static const int32_t kSlots[3] = {MATRIX_VIEW, MATRIX_PROJECTION, MATRIX_WORLD};
    if (type < 0 || type > 2)
    {
        Fatal("Illegal matrix type");
        return -1;
    }
    return kSlots[type];
}

int32_t LightIndex(SValue* result, const SValue* args)
{
    // The -1 is written before the check, and the three light bodies write nothing after it, so it
    // is their answer for a good index as well as a bad one.
    Result_Real(result, -1);
    int32_t index = Real_ToInt32(Arg_Real(args, 0));
    if (index < 0 || index > 7)
    {
        Code_Error_ShowRuntime("Light index out of range - must be between 0 and 7 (inclusive)", false);
        return -1;
    }
    return index;
}

C3DModel* Model(const SValue* args)
{
    return D3D_ModelGet(Arg_Round(args, 0));
}

// Appends a command of the kind from args[1 ..]; the slots marked integer
// take the rounded colour, the flag or the rounded steps.
void AddModelCommand(const SValue* args, int32_t argc, int32_t kind)
{
    // Argument 0 names the model, so argument i lands in slot i - 1. An id without a model adds
    // nothing.
    C3DModel* m = Model(args);
    if (!m)
        return;
    // Ten slots fit the longest commands, which have eleven arguments with the model id. Slots
    // that get no argument stay zero.
    UModelSlot slots[10] = {};
    for (int32_t i = 1; i < argc && i <= 10; ++i)
    {
        // Argument 9 of a cylinder or cone is a yes/no value. It is picked out before the general
        // integer rule, which would round it as a number instead of reading it as a flag.
        bool flag = (kind == MODEL_CYLINDER || kind == MODEL_CONE) && i == 9;
        // The primitive kind is rounded to a whole number but stored in the float member, so 4 is
        // kept as 4.0f. Code that reads this slot has to use the float member too.
        if (kind == MODEL_PRIMITIVE_BEGIN)
            slots[i - 1].f = static_cast<float>(Arg_Round(args, i));
        else if (flag)
            slots[i - 1].i = Arg_Bool(args, i) ? 1 : 0;
        else if (Model_IsIntegerSlot(kind, i))
            slots[i - 1].i = Arg_Round(args, i);
        else
            slots[i - 1].f = F(args, i);
    }
    m->AddCommand(kind, slots);
}

// ---- 3D mode and render settings ----

void F_D3DStart(FUNCTION_ARGS)
{
    D3D_SetEnabled(true);
    Result_Real(result, 1);
}

void F_D3DEnd(FUNCTION_ARGS)
{
    D3D_SetEnabled(false);
    Result_Real(result, 1);
}

void F_D3DSetPerspective(FUNCTION_ARGS)
{
    GR_D3D_SetPerspective(Arg_Bool(args, 0));
}

void F_D3DSetHidden(FUNCTION_ARGS)
{
    GR_D3D_SetHidden(Arg_Bool(args, 0));
}

void F_D3DSetLighting(FUNCTION_ARGS)
{
    D3D_LightSetLighting(Arg_Bool(args, 0));
}

void F_D3DSetShading(FUNCTION_ARGS)
{
    GR_D3D_SetShading(Arg_Bool(args, 0));
}

void F_D3DSetFog(FUNCTION_ARGS)
{
    // Start and end saturate at the 16-bit limits rather than wrap.
    auto limit = [&](int32_t i) {
        // The value is clamped while still 64 bits wide: 40000 becomes 32767, where a cut to 16
        // bits would give -25536.
        return static_cast<int32_t>(std::clamp<int64_t>(Real_ToInt64(Arg_Real(args, i)), INT16_MIN, INT16_MAX));
    };
    GR_D3D_SetFog(Arg_Bool(args, 0), Graphic_ArgColour(args, 1), limit(2), limit(3));
}

void F_D3DSetCulling(FUNCTION_ARGS)
{
    GR_D3D_SetCulling(Arg_Bool(args, 0));
}

void F_D3DSetZWriteEnable(FUNCTION_ARGS)
{
    GR_D3D_SetZWriteEnable(Arg_Bool(args, 0));
}

// ---- primitives and shapes ----

void F_D3DPrimitiveBegin(FUNCTION_ARGS)
{
    // The -1 takes the place of the texture that the textured variant passes.
    D3D_PrimitiveBegin(Arg_Round(args, 0), -1);
}

void F_D3DPrimitiveBeginTexture(FUNCTION_ARGS)
{
    D3D_PrimitiveBegin(Arg_Round(args, 0), Graphic_ArgTexture(args, 1));
}

void F_D3DVertexColour(FUNCTION_ARGS)
{
    D3D_VertexColour(F(args, 0), F(args, 1), F(args, 2), Graphic_ArgColour(args, 3), Alpha(args, 4));
}

void F_D3DVertexTextureColour(FUNCTION_ARGS)
{
    D3D_VertexTextureColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), Graphic_ArgColour(args, 5),
                            Alpha(args, 6));
}

void F_D3DVertexNormalColour(FUNCTION_ARGS)
{
    D3D_VertexNormalColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                           Graphic_ArgColour(args, 6), Alpha(args, 7));
}

void F_D3DVertexNormalTextureColour(FUNCTION_ARGS)
{
    D3D_VertexNormalTextureColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                                  F(args, 7), Graphic_ArgColour(args, 8), Alpha(args, 9));
}

using ShapeProc = void (*)(float, float, float, float, float, float, int64_t, float, float);

// Block, wall and floor share one layout: six coordinates, the texture as argument 6, then two
// more floats. Shapes with further arguments cannot use it and are called directly.
void Shape(const SValue* args, ShapeProc proc)
{
    proc(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Graphic_ArgTexture(args, 6),
         F(args, 7), F(args, 8));
}

void F_D3DDrawBlock(FUNCTION_ARGS)
{
    Shape(args, D3D_DrawBlock);
}

void F_D3DDrawCylinder(FUNCTION_ARGS)
{
    D3D_DrawCylinder(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                     Graphic_ArgTexture(args, 6), F(args, 7), F(args, 8), Arg_Bool(args, 9) ? 1 : 0,
                     Arg_Round(args, 10));
}

void F_D3DDrawCone(FUNCTION_ARGS)
{
    D3D_DrawCone(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Graphic_ArgTexture(args, 6),
                 F(args, 7), F(args, 8), Arg_Bool(args, 9) ? 1 : 0, Arg_Round(args, 10));
}

void F_D3DDrawEllipsoid(FUNCTION_ARGS)
{
    // Argument 9 is the rounded step count here, while for the cylinder and cone it is a flag and
    // the steps follow as argument 10.
    D3D_DrawEllipsoid(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                      Graphic_ArgTexture(args, 6), F(args, 7), F(args, 8), Arg_Round(args, 9));
}

void F_D3DDrawWall(FUNCTION_ARGS)
{
    Shape(args, D3D_DrawWall);
}

void F_D3DDrawFloor(FUNCTION_ARGS)
{
    Shape(args, D3D_DrawFloor);
}

// ---- the world transform ----

void F_D3DTransformVertex(FUNCTION_ARGS)
{
    if (argc != 3)
        return Fatal("Illegal argument count or type");
    if (!AllReals(args, argc))
        return Fatal("Illegal argument type");
    // The vertex is transformed in place through the three pointers, and the same array then
    // becomes the script's answer of three values.
    float v[3] = {F(args, 0), F(args, 1), F(args, 2)};
    D3D_TransformVertex(&v[0], &v[1], &v[2]);
    MatrixResult(result, v, 3);
}

// ---- matrices and the frustum ----

void F_MatrixGet(FUNCTION_ARGS)
{
    if (argc != 1)
        return Fatal("Illegal argument count");
    if (!SValue_IsReal(&args[0]))
        return Fatal("Illegal argument type");
    int32_t slot = MatrixType(&args[0]);
    if (slot < 0)
        return;
    // Filled only after the type has been checked, so a bad type leaves the result unwritten.
    float m[16];
    GR_D3D_GetMatrix(slot, m);
    MatrixResult(result, m);
}

void F_MatrixSet(FUNCTION_ARGS)
{
    if (argc != 2)
        return Fatal("Illegal argument count");
    if (!SValue_IsReal(&args[0]) || !SValue_IsArray(&args[1]))
        return Fatal("Illegal argument type");
    int32_t slot = MatrixType(&args[0]);
    if (slot < 0)
        return;
    Matrix m;
    // The array is checked and copied in full before the renderer is touched, so a bad one leaves
    // its current matrix in force.
    if (!MatrixArg(&args[1], &m))
        return Fatal("Illegal matrix");
    GR_D3D_SetMatrix(slot, m.m);
}

void F_MatrixBuild(FUNCTION_ARGS)
{
    if (argc != 9)
        return Fatal("Illegal argument count or type");
    if (!AllReals(args, argc))
        return Fatal("Illegal argument type");
    // Turns the angle in degrees at argument i into cosine and sine. The sign is flipped, so a
    // positive angle turns the other way from the plain rotation formulas used below. The angle is
    // rounded to float first, and so are both results.
    auto cs = [&](int32_t i, float* c, float* s) {
        float a = static_cast<float>(-Arg_Real(args, i) * kDegToRad);
        *c = static_cast<float>(std::cos(static_cast<double>(a)));
        *s = static_cast<float>(std::sin(static_cast<double>(a)));
    };
    float cx, sx, cy, sy, cz, sz;
    cs(3, &cx, &sx);
    cs(4, &cy, &sy);
    cs(5, &cz, &sz);
    float xs = F(args, 6), ys = F(args, 7), zs = F(args, 8);
    // Written out product for row vectors: rotation about Y, then X, then Z, then scale, then
    // translation in the last row. Each scale factor multiplies a whole column, so scaling acts
    // along the axes after the rotation. With a Z angle of 90 and scales of 2, the cosine is about
    // 0 and the sine -1, so the point (1, 0, 0) goes to (0, -2, 0) plus the translation. Changing
    // the order of the factors changes the result for scripts that combine several angles.
    const float m[16] = {(cz * cy - sy * sx * sz) * xs,
                         (sy * sx * cz + sz * cy) * ys,
                         -sy * cx * zs,
                         0,
                         -sz * cx * xs,
                         cz * cx * ys,
                         sx * zs,
                         0,
                         (sx * sz * cy + cz * sy) * xs,
                         (-sx * cz * cy + sz * sy) * ys,
                         cy * cx * zs,
                         0,
                         F(args, 0),
                         F(args, 1),
                         F(args, 2),
                         1};
    MatrixResult(result, m);
}

void F_MatrixMultiply(FUNCTION_ARGS)
{
    if (argc != 2)
        return Fatal("Illegal argument count");
    if (!SValue_IsArray(&args[0]) || !SValue_IsArray(&args[1]))
        return Fatal("Illegal argument type");
    Matrix a, b, out;
    if (!MatrixArg(&args[0], &a) || !MatrixArg(&args[1], &b))
        return Fatal("Illegal matrix");
    // The first array is the left factor, the place the view matrix has in F_FrustumBuild, so
    // swapping the arguments gives a different matrix.
    Matrix_Multiply(&out, &a, &b);
    MatrixResult(result, out.m);
}

void F_FrustumBuild(FUNCTION_ARGS)
{
    if (argc != 0)
        return Fatal("Illegal argument count or type");
    Matrix view, projection, m;
    GR_D3D_GetMatrix(MATRIX_VIEW, view.m);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, projection.m);
    // View times projection takes a world point straight to clip space, so planes read from the
    // product are in world coordinates and spheres can be tested without transforming them.
    Matrix_Multiply(&m, &view, &projection);
    // Element r of column j in a matrix stored row by row. A point's clip coordinate j is the
    // point multiplied by that column.
    auto col = [&](int32_t j, int32_t r) { return m.m[r * 4 + j]; };
    // Column 3 plus or minus another column, or column 2 alone.
    const struct
    {
        // A visible point has x and y between -w and w, and z between 0 and w, with w from column
        // 3. Left is therefore w + x >= 0, right w - x >= 0, top w - y >= 0, bottom w + y >= 0 and
        // far w - z >= 0. Near is z >= 0 by itself, which is why only that row leaves w out.
        int32_t column;
        float sign;
        bool withW;
    } kPlanes[6] = {{0, 1, true}, {0, -1, true}, {1, -1, true}, {1, 1, true}, {2, 1, false}, {2, -1, true}};
    for (int32_t p = 0; p < 6; ++p)
    {
        float* plane = g_Frustum.planes[p];
        for (int32_t r = 0; r < 4; ++r)
            plane[r] = (kPlanes[p].withW ? col(3, r) : 0.0f) + kPlanes[p].sign * col(kPlanes[p].column, r);
        // Scales the plane so that its normal has length 1, which makes the plane's value a
        // distance that can be compared with a radius. The fourth number is divided too, or the
        // plane would move: (0, 0, 2, -4) becomes (0, 0, 1, -2), and a point at z = 5 lies 3 units
        // inside.
        float length = std::sqrt(static_cast<float>(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]));
        for (int32_t r = 0; r < 4; ++r)
            plane[r] /= length;
    }
    Result_Real(result, 0);
}

void F_FrustumTestSphere(FUNCTION_ARGS)
{
    if (argc != 4)
        return Fatal("Illegal argument count");
    if (!SValue_IsReal(&args[0]))
        return Fatal("Illegal argument type");
    float x = F(args, 0), y = F(args, 1), z = F(args, 2), r = F(args, 3);
    // The sphere is out as soon as it lies wholly behind one plane. Against (0, 0, 1, -2), a
    // centre at z = 1 with radius 0.5 gives 1 - 2 + 0.5 = -0.5 and fails, while radius 1 gives 0
    // and passes, so touching counts as inside. Near a corner of the frustum a sphere can pass all
    // six planes and still be outside, so 1 means "may be visible".
    for (const auto& p : g_Frustum.planes)
    {
        float dist = static_cast<float>(p[0] * x + p[1] * y + p[2] * z);
        dist = dist + p[3];
        dist = dist + r;
        if (dist < 0)
            return Result_Real(result, 0);
    }
    Result_Real(result, 1);
}

// ---- lights ----

void F_D3DLightDefineAmbient(FUNCTION_ARGS)
{
    // Any other type of argument is ignored without a report, and the ambient light stays as it
    // was.
    if (SValue_IsReal(&args[0]))
        D3D_LightSetAmbient(LightColour(args, 0));
}

void F_D3DLightDefineDirection(FUNCTION_ARGS)
{
    int32_t index = LightIndex(result, args);
    if (index >= 0)
        D3D_LightSetDirection(index, F(args, 1), F(args, 2), F(args, 3), LightColour(args, 4));
}

void F_D3DLightDefinePoint(FUNCTION_ARGS)
{
    int32_t index = LightIndex(result, args);
    if (index >= 0)
        D3D_LightSetPoint(index, F(args, 1), F(args, 2), F(args, 3), F(args, 4), LightColour(args, 5));
}

void F_D3DLightEnable(FUNCTION_ARGS)
{
    int32_t index = LightIndex(result, args);
    if (index >= 0)
        D3D_LightSetEnabled(index, Arg_Bool(args, 1));
}

// ---- models ----

void F_D3DModelCreate(FUNCTION_ARGS)
{
    Result_Real(result, D3D_ModelCreate());
}

void F_D3DModelDestroy(FUNCTION_ARGS)
{
    D3D_ModelDestroy(Arg_Round(args, 0));
}

void F_D3DModelClear(FUNCTION_ARGS)
{
    D3D_ModelClear(Arg_Round(args, 0));
}

void F_D3DModelLoad(FUNCTION_ARGS)
{
    // Three answers are possible: -1 for arguments of the wrong type, 0 for a missing or unusable
    // file and 1 for a loaded model.
    Result_Real(result, -1);
    if (!SValue_IsReal(&args[0]) || !Arg_IsString(args, argc, 1))
        return;
    const char* name = Arg_Text(args, argc, 1);
    std::string path;
    // The save area is searched first, so a file saved by the game hides a bundled one of the same
    // name. Each branch maps the name to the place where the file was found.
    if (LoadSave_SaveFileExists(name))
        path = LoadSave_MapWritePath(name);
    else if (LoadSave_BundleFileExists(name))
        path = LoadSave_MapReadPath(name);
    else
    {
        OutputConsole->Output("d3d_model_load - unable to find file %s\n", name);
        return Result_Real(result, 0);
    }
    // 1 only for a model: a file that holds none answers 0.
    Result_Real(result, D3D_ModelLoad(Arg_Round(args, 0), path.c_str()) ? 1 : 0);
}

void F_D3DModelSave(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (!SValue_IsReal(&args[0]) || !Arg_IsString(args, argc, 1))
        return;
    std::string path = LoadSave_MapWritePath(Arg_Text(args, argc, 1));
    // The result stays -1 either way; a model that could not be written is told.
    int32_t id = Arg_Round(args, 0);
    // The model is looked up first, so an id without a model stays silent and only a failed write
    // of an existing model is reported.
    if (D3D_ModelGet(id) && !D3D_ModelSave(id, path.c_str()))
        File_TellFailedSave(Arg_Text(args, argc, 1));
}

void F_D3DModelDraw(FUNCTION_ARGS)
{
    D3D_ModelDraw(Arg_Round(args, 0), F(args, 1), F(args, 2), F(args, 3), Graphic_ArgTexture(args, 4));
}

// Makes one body per command kind, differing only in the constant. A new kind needs a line below
// and a table entry whose count includes the model id, since AddModelCommand fills slots from the
// arguments it is given.
#define MODEL_COMMAND_BODY(body, kind) \
    void body(FUNCTION_ARGS) { AddModelCommand(args, argc, kind); }
MODEL_COMMAND_BODY(F_D3DModelPrimitiveBegin, MODEL_PRIMITIVE_BEGIN)
MODEL_COMMAND_BODY(F_D3DModelPrimitiveEnd, MODEL_PRIMITIVE_END)
MODEL_COMMAND_BODY(F_D3DModelVertex, MODEL_VERTEX)
MODEL_COMMAND_BODY(F_D3DModelVertexColour, MODEL_VERTEX_COLOUR)
MODEL_COMMAND_BODY(F_D3DModelVertexTexture, MODEL_VERTEX_TEXTURE)
MODEL_COMMAND_BODY(F_D3DModelVertexTextureColour, MODEL_VERTEX_TEXTURE_COLOUR)
MODEL_COMMAND_BODY(F_D3DModelVertexNormal, MODEL_VERTEX_NORMAL)
MODEL_COMMAND_BODY(F_D3DModelVertexNormalColour, MODEL_VERTEX_NORMAL_COLOUR)
MODEL_COMMAND_BODY(F_D3DModelVertexNormalTexture, MODEL_VERTEX_NORMAL_TEXTURE)
MODEL_COMMAND_BODY(F_D3DModelVertexNormalTextureColour, MODEL_VERTEX_NORMAL_TEXTURE_COLOUR)
MODEL_COMMAND_BODY(F_D3DModelBlock, MODEL_BLOCK)
MODEL_COMMAND_BODY(F_D3DModelCylinder, MODEL_CYLINDER)
MODEL_COMMAND_BODY(F_D3DModelCone, MODEL_CONE)
MODEL_COMMAND_BODY(F_D3DModelEllipsoid, MODEL_ELLIPSOID)
MODEL_COMMAND_BODY(F_D3DModelWall, MODEL_WALL)
MODEL_COMMAND_BODY(F_D3DModelFloor, MODEL_FLOOR)

// ---- blending and the texture flush ----

void F_DrawEnableAlphaBlend(FUNCTION_ARGS)
{
    if (argc != 1)
        return Code_Error_ShowRuntime("Illegal argument count", false);
    if (!SValue_IsReal(&args[0]))
        return Code_Error_ShowRuntime("Illegal argument type: true/false expected", false);
    // The number itself is passed on, cut to a whole one, rather than reduced to 1 or 0: 0.9
    // becomes 0 and 2 stays 2.
    g_RenderStateCache.SetRenderState(12, static_cast<uint32_t>(Arg_Trunc(args, 0)));
}

void F_DrawTextureFlush(FUNCTION_ARGS)
{
    // Queued drawing is sent out first, while the textures it was queued with are still in place.
    GR_Batch_Flush();
    Texture_Flush();
}
}  // namespace

void Init3DFunctions()
{
    // Each entry is the script's name, the body and the number of arguments. Where a name is
    // listed with both "color" and "colour", the two share one body, so a change to one spelling's
    // count has to be made to the other as well. Most bodies read their arguments without checking
    // the count, so the number here must cover the highest index they use.
    static const SFunctionEntry table[] = {
        {"d3d_start", F_D3DStart, 0},
        {"d3d_end", F_D3DEnd, 0},
        {"d3d_set_perspective", F_D3DSetPerspective, 1},
        {"d3d_set_hidden", F_D3DSetHidden, 1},
        {"d3d_set_depth", Floats<D3D_SetDepth>, 1},
        {"d3d_set_lighting", F_D3DSetLighting, 1},
        {"d3d_set_shading", F_D3DSetShading, 1},
        {"d3d_set_fog", F_D3DSetFog, 4},
        {"d3d_set_culling", F_D3DSetCulling, 1},
        {"d3d_set_zwriteenable", F_D3DSetZWriteEnable, 1},
        {"d3d_primitive_begin", F_D3DPrimitiveBegin, 1},
        {"d3d_primitive_begin_texture", F_D3DPrimitiveBeginTexture, 2},
        {"d3d_primitive_end", Floats<D3D_PrimitiveEnd>, 0},
        {"d3d_vertex", Floats<D3D_Vertex>, 3},
        {"d3d_vertex_color", F_D3DVertexColour, 5},
        {"d3d_vertex_colour", F_D3DVertexColour, 5},
        {"d3d_vertex_texture", Floats<D3D_VertexTexture>, 5},
        {"d3d_vertex_texture_color", F_D3DVertexTextureColour, 7},
        {"d3d_vertex_texture_colour", F_D3DVertexTextureColour, 7},
        {"d3d_vertex_normal", Floats<D3D_VertexNormal>, 6},
        {"d3d_vertex_normal_color", F_D3DVertexNormalColour, 8},
        {"d3d_vertex_normal_colour", F_D3DVertexNormalColour, 8},
        {"d3d_vertex_normal_texture", Floats<D3D_VertexNormalTexture>, 8},
        {"d3d_vertex_normal_texture_color", F_D3DVertexNormalTextureColour, 10},
        {"d3d_vertex_normal_texture_colour", F_D3DVertexNormalTextureColour, 10},
        {"d3d_draw_block", F_D3DDrawBlock, 9},
        {"d3d_draw_cylinder", F_D3DDrawCylinder, 11},
        {"d3d_draw_cone", F_D3DDrawCone, 11},
        {"d3d_draw_ellipsoid", F_D3DDrawEllipsoid, 10},
        {"d3d_draw_wall", F_D3DDrawWall, 9},
        {"d3d_draw_floor", F_D3DDrawFloor, 9},
        {"d3d_set_projection", Floats<D3D_SetProjection>, 9},
        {"d3d_set_projection_ext", Floats<D3D_SetProjectionExt>, 13},
        {"d3d_set_projection_ortho", Floats<D3D_SetProjectionOrtho>, 5},
        {"d3d_set_projection_perspective", Floats<D3D_SetProjectionPerspective>, 5},
        {"d3d_transform_set_identity", Floats<D3D_TransformSetIdentity>, 0},
        {"d3d_transform_set_translation", Floats<D3D_TransformSetTranslation>, 3},
        {"d3d_transform_set_scaling", Floats<D3D_TransformSetScaling>, 3},
        {"d3d_transform_set_rotation_x", Floats<D3D_TransformSetRotationX>, 1},
        {"d3d_transform_set_rotation_y", Floats<D3D_TransformSetRotationY>, 1},
        {"d3d_transform_set_rotation_z", Floats<D3D_TransformSetRotationZ>, 1},
        {"d3d_transform_set_rotation_axis", Floats<D3D_TransformSetRotationAxis>, 4},
        {"d3d_transform_add_translation", Floats<D3D_TransformAddTranslation>, 3},
        {"d3d_transform_add_scaling", Floats<D3D_TransformAddScaling>, 3},
        {"d3d_transform_add_rotation_x", Floats<D3D_TransformAddRotationX>, 1},
        {"d3d_transform_add_rotation_y", Floats<D3D_TransformAddRotationY>, 1},
        {"d3d_transform_add_rotation_z", Floats<D3D_TransformAddRotationZ>, 1},
        {"d3d_transform_add_rotation_axis", Floats<D3D_TransformAddRotationAxis>, 4},
        {"d3d_transform_stack_clear", Floats<D3D_TransformStackClear>, 0},
        {"d3d_transform_stack_empty", Answer<D3D_TransformStackEmpty>, 0},
        {"d3d_transform_stack_push", Answer<D3D_TransformStackPush>, 0},
        {"d3d_transform_stack_pop", Answer<D3D_TransformStackPop>, 0},
        {"d3d_transform_stack_top", Answer<D3D_TransformStackTop>, 0},
        {"d3d_transform_stack_discard", Answer<D3D_TransformStackDiscard>, 0},
        {"d3d_transform_vertex", F_D3DTransformVertex, 3},
        {"matrix_get", F_MatrixGet, 1},
        {"matrix_set", F_MatrixSet, 2},
        {"matrix_build", F_MatrixBuild, 9},
        {"matrix_multiply", F_MatrixMultiply, 2},
        {"frustum_build", F_FrustumBuild, 0},
        {"frustum_test_sphere", F_FrustumTestSphere, 4},
        {"d3d_light_define_ambient", F_D3DLightDefineAmbient, 1},
        {"d3d_light_define_direction", F_D3DLightDefineDirection, 5},
        {"d3d_light_define_point", F_D3DLightDefinePoint, 6},
        {"d3d_light_enable", F_D3DLightEnable, 2},
        {"d3d_model_create", F_D3DModelCreate, 0},
        {"d3d_model_destroy", F_D3DModelDestroy, 1},
        {"d3d_model_clear", F_D3DModelClear, 1},
        {"d3d_model_load", F_D3DModelLoad, 2},
        {"d3d_model_save", F_D3DModelSave, 2},
        {"d3d_model_draw", F_D3DModelDraw, 5},
        {"d3d_model_primitive_begin", F_D3DModelPrimitiveBegin, 2},
        {"d3d_model_primitive_end", F_D3DModelPrimitiveEnd, 1},
        {"d3d_model_vertex", F_D3DModelVertex, 4},
        {"d3d_model_vertex_color", F_D3DModelVertexColour, 6},
        {"d3d_model_vertex_colour", F_D3DModelVertexColour, 6},
        {"d3d_model_vertex_texture", F_D3DModelVertexTexture, 6},
        {"d3d_model_vertex_texture_color", F_D3DModelVertexTextureColour, 8},
        {"d3d_model_vertex_texture_colour", F_D3DModelVertexTextureColour, 8},
        {"d3d_model_vertex_normal", F_D3DModelVertexNormal, 7},
        {"d3d_model_vertex_normal_color", F_D3DModelVertexNormalColour, 9},
        {"d3d_model_vertex_normal_texture", F_D3DModelVertexNormalTexture, 9},
        {"d3d_model_vertex_normal_texture_color", F_D3DModelVertexNormalTextureColour, 11},
        {"d3d_model_vertex_normal_texture_colour", F_D3DModelVertexNormalTextureColour, 11},
        {"d3d_model_block", F_D3DModelBlock, 9},
        {"d3d_model_cylinder", F_D3DModelCylinder, 11},
        {"d3d_model_cone", F_D3DModelCone, 11},
        {"d3d_model_ellipsoid", F_D3DModelEllipsoid, 10},
        {"d3d_model_wall", F_D3DModelWall, 9},
        {"d3d_model_floor", F_D3DModelFloor, 9},
        {"Zudo_EnableAlphaBlend", F_DrawEnableAlphaBlend, 1},
        {"draw_enable_alphablend", F_DrawEnableAlphaBlend, 1},
        {"draw_texture_flush", F_DrawTextureFlush, 0},
    };
    // Stops the build when an entry is lost or added by accident; a deliberate change to the table
    // has to update the number too.
    static_assert(sizeof table / sizeof table[0] == 93, "the group's 93 names");
    Function_AddTable(table);
}
