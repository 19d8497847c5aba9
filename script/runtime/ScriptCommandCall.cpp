/*
 * Turns a command's fields into a call of the script: the argument kind picks which fields go
 * along, and the instance's CallCommand0 to CallCommand6 passes them under the command's number.
 * The fields are widened to 32-bit values first, so each case only lists its arguments in the
 * order the script receives them.
 */
#include "script/runtime/ScriptCommandCall.h"

#include "script/runtime/CScriptInstance.h"

int32_t CallScriptCommand(CScriptInstance& instance, const ScriptCommandFields& fields, int32_t kind,
                          bool receiverIsPlatoon)
{
    const int32_t n = fields.number;
    const int32_t x1 = fields.pos1[0];
    const int32_t y1 = fields.pos1[1];
    const int32_t l1 = fields.pos1[2];
    const int32_t x2 = fields.pos2[0];
    const int32_t y2 = fields.pos2[1];
    const int32_t l2 = fields.pos2[2];
    // Param and target keep their bits but change sign type: 0xFFFFFFFF goes as -1.
    const auto param = static_cast<int32_t>(fields.param);
    const auto target = static_cast<int32_t>(fields.target);
    const int32_t type = fields.typeId;
    // Byte 0xFF becomes -1 here, while x1 reads it as 255.
    const int32_t signedX1 = static_cast<int8_t>(fields.pos1[0]);
    switch (kind)
    {
        case 0:
            return instance.CallCommand0(n);
        case 1:
            return instance.CallCommand1(n, signedX1);
        case 2:
            // Byte 200 goes as 200 to a platoon and as -56 otherwise.
            return instance.CallCommand1(n, receiverIsPlatoon ? x1 : signedX1);
        case 3:
            return instance.CallCommand1(n, param);
        case 4:
            return instance.CallCommand1(n, target);
        case 5:
            return instance.CallCommand2(n, target, param);
        case 6:
            return instance.CallCommand2(n, target, type);
        case 7:
            return instance.CallCommand3(n, x1, y1, l1);
        case 8:
            // Of the second position only x goes along; its y and level are passed by kind 14
            // alone.
            return instance.CallCommand4(n, x1, y1, l1, x2);
        case 9:
            return instance.CallCommand5(n, x1, y1, l1, x2, type);
        case 10:
            return instance.CallCommand4(n, x1, y1, l1, type);
        case 11:
            return instance.CallCommand1(n, type);
        case 12:
            return instance.CallCommand2(n, type, param);
        case 13:
            return instance.CallCommand3(n, target, type, param);
        case 14:
            return instance.CallCommand6(n, x1, y1, l1, x2, y2, l2);
        // Negative kinds end here too.
        default:
            return 0;
    }
}
