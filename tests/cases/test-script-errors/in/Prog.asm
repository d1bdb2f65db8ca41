// one instruction
@1
