// The bytecode generator: one pass over a parse tree that has been through
// the tree pass, writing the bytecode format with a compile-time stack of
// the value types the code leaves on the VM's stack.
#pragma once
#include <cstdint>
#include <vector>

struct SCodeNode;
class VMBuffer;
class VMWriteBuffer;

// A jump target; branches to it before it is placed wait in pending.
struct SCodeLabel
{
    explicit SCodeLabel(const char* role) : name(role) {}
    SCodeLabel* next = nullptr;  // the label that was innermost before
    const char* name = "";
    int32_t target = 0;
    std::vector<int32_t> pending;
    bool placed = false;
    int32_t breakCount = 0;
};

class CCodeGen
{
public:
    CCodeGen();
    ~CCodeGen();
    CCodeGen(const CCodeGen&) = delete;
    CCodeGen& operator=(const CCodeGen&) = delete;

    void Begin(int32_t codeCapacity, int32_t debugCapacity);
    void Program(const SCodeNode* root);
    void Expression(const SCodeNode* root);
    // Sets the sizes to the bytes written and hands both buffers over; the
    // code buffer carries the table of texts its .s operands index.
    void Finish(VMBuffer** code, VMBuffer** debug);

    // ---- emitting ----
    void Emit1(uint32_t opcode, uint32_t t1);
    void Emit2(uint32_t opcode, uint32_t t1, uint32_t t2);
    void EmitOperand(uint32_t opcode, uint32_t type, int64_t operand, int32_t immediate = 0);
    void EmitOperand2(uint32_t opcode, uint32_t t1, uint32_t t2, int64_t operand, int32_t immediate = 0);
    void EmitDouble(uint32_t opcode, double value);
    void EmitBranch(uint32_t opcode, SCodeLabel* label, uint32_t extra = 0);
    void PlaceLabel(SCodeLabel* label);

    // ---- the type stack (popping it empty gives .e) ----
    void PushType(uint32_t type);
    uint32_t PopType();
    uint32_t TopType() const;
    void Convert(uint32_t type);

    int32_t MaximumDepth() const { return m_MaximumDepth; }

private:
    void Expr(const SCodeNode* node);
    void Constant(const SCodeNode* node);
    void ConvertOperand(int32_t op);
    void Binary(const SCodeNode* node);
    void Unary(const SCodeNode* node);
    void Call(const SCodeNode* node);
    void Index(const SCodeNode* node);
    void PushVariable(const SCodeNode* node);
    void PopVariable(const SCodeNode* node, uint32_t valueType);
    void Statement(const SCodeNode* node);
    void Assign(const SCodeNode* node);
    void If(const SCodeNode* node);
    void While(const SCodeNode* node);
    void DoUntil(const SCodeNode* node);
    void For(const SCodeNode* node);
    void Repeat(const SCodeNode* node);
    void With(const SCodeNode* node);
    void Switch(const SCodeNode* node);
    void Break();
    void Continue();
    void Exit();
    void Return(const SCodeNode* node);
    void GlobalVar(const SCodeNode* node);
    int32_t Here() const;
    void Word(uint32_t word);

    VMWriteBuffer* m_pCode = nullptr;
    VMWriteBuffer* m_pDebug = nullptr;
    std::vector<uint32_t> m_Types;  // grows past the customary 1,024 entries
    int32_t m_MaximumDepth = 0;
    SCodeLabel* m_pContinue = nullptr;
    SCodeLabel* m_pBreak = nullptr;
    std::vector<const char*> m_Texts;
};
