// Compile-time check of our declarations against the real Windows headers: the INPUT
// record layout and flags, the SendInput signature, and the XUSB report against the
// identical XInput gamepad report. Built only for Windows targets (MinGW or MSVC).
#include "input_records.h"
#include "vigem_client_api.h"

#include <windows.h>
#include <xinput.h>

#include <cstddef>
#include <type_traits>

namespace {

using namespace corvane::win32;

// INPUT records
static_assert(sizeof(INPUT) == sizeof(InputRecord));
// The byte array alone would align to 1; alignas(8) matches INPUT, whose pointer-sized extra info
// needs 8 on a 64-bit target. A 32-bit INPUT is smaller, so these checks hold only in 64-bit
// builds.
static_assert(alignof(INPUT) == alignof(InputRecord));
static_assert(offsetof(INPUT, type) == input_offset::type);
// Each sum is the union's place in INPUT plus the field's place in the union member. The 4-byte
// type is padded to 8, so wVk lands at 8 + 0 and wScan at 8 + 2 = 10.
static_assert(offsetof(INPUT, ki) + offsetof(KEYBDINPUT, wVk) == input_offset::keyVk);
static_assert(offsetof(INPUT, ki) + offsetof(KEYBDINPUT, wScan) == input_offset::keyScan);
static_assert(offsetof(INPUT, ki) + offsetof(KEYBDINPUT, dwFlags) == input_offset::keyFlags);
static_assert(offsetof(INPUT, ki) + offsetof(KEYBDINPUT, time) == input_offset::keyTime);
static_assert(offsetof(INPUT, ki) + offsetof(KEYBDINPUT, dwExtraInfo) == input_offset::keyExtraInfo);
// mi shares the union with ki, so the same bytes change meaning with the type: offset 12 holds a
// key's flags but a mouse event's dy.
static_assert(offsetof(INPUT, mi) + offsetof(MOUSEINPUT, dx) == input_offset::mouseDx);
static_assert(offsetof(INPUT, mi) + offsetof(MOUSEINPUT, dy) == input_offset::mouseDy);
static_assert(offsetof(INPUT, mi) + offsetof(MOUSEINPUT, mouseData) == input_offset::mouseData);
static_assert(offsetof(INPUT, mi) + offsetof(MOUSEINPUT, dwFlags) == input_offset::mouseFlags);
static_assert(offsetof(INPUT, mi) + offsetof(MOUSEINPUT, time) == input_offset::mouseTime);
static_assert(offsetof(INPUT, mi) + offsetof(MOUSEINPUT, dwExtraInfo) == input_offset::mouseExtraInfo);
// keyboardInput passes these widths to putLe as plain numbers. A wider field would be only partly
// written, and a narrower one would spill into its neighbour.
static_assert(sizeof(KEYBDINPUT::wScan) == 2 && sizeof(KEYBDINPUT::dwFlags) == 4);
static_assert(sizeof(MOUSEINPUT::dx) == 4 && sizeof(MOUSEINPUT::mouseData) == 4 && sizeof(MOUSEINPUT::dwFlags) == 4);

static_assert(INPUT_MOUSE == inputMouse && INPUT_KEYBOARD == inputKeyboard);
static_assert(KEYEVENTF_EXTENDEDKEY == key_flag::extendedKey);
static_assert(KEYEVENTF_KEYUP == key_flag::keyUp);
static_assert(KEYEVENTF_SCANCODE == key_flag::scanCode);
static_assert(MOUSEEVENTF_MOVE == mouse_flag::move);
static_assert(MOUSEEVENTF_LEFTDOWN == mouse_flag::leftDown);
static_assert(MOUSEEVENTF_LEFTUP == mouse_flag::leftUp);
static_assert(MOUSEEVENTF_RIGHTDOWN == mouse_flag::rightDown);
static_assert(MOUSEEVENTF_RIGHTUP == mouse_flag::rightUp);
static_assert(MOUSEEVENTF_WHEEL == mouse_flag::wheel);
static_assert(MOUSEEVENTF_MOVE_NOCOALESCE == mouse_flag::moveNoCoalesce);
// mouseInput stores the wheel amount unscaled, so one notch forward is 120 and two notches back
// are -240.
static_assert(WHEEL_DELTA == 120);

// SendInput: ours differs from the system's only in the record type it points to.
static_assert(std::is_same_v<decltype(&::SendInput), UINT(WINAPI *)(UINT, LPINPUT, int)>);
// is_same needs identical types, not just equal widths, so this also ties the return type, count,
// size and calling convention to the system's.
static_assert(std::is_same_v<user32_export::SendInput::Fn, UINT(WINAPI *)(UINT, InputRecord *, int)>);

// The XUSB report has the layout of the XInput gamepad report, bit for bit.
static_assert(sizeof(XusbReport) == sizeof(XINPUT_GAMEPAD));
// Equal size alone would miss swapped fields: exchanging the two triggers still gives 12 bytes.
static_assert(offsetof(XusbReport, buttons) == offsetof(XINPUT_GAMEPAD, wButtons));
static_assert(offsetof(XusbReport, leftTrigger) == offsetof(XINPUT_GAMEPAD, bLeftTrigger));
static_assert(offsetof(XusbReport, rightTrigger) == offsetof(XINPUT_GAMEPAD, bRightTrigger));
static_assert(offsetof(XusbReport, thumbLX) == offsetof(XINPUT_GAMEPAD, sThumbLX));
static_assert(offsetof(XusbReport, thumbLY) == offsetof(XINPUT_GAMEPAD, sThumbLY));
static_assert(offsetof(XusbReport, thumbRX) == offsetof(XINPUT_GAMEPAD, sThumbRX));
static_assert(offsetof(XusbReport, thumbRY) == offsetof(XINPUT_GAMEPAD, sThumbRY));
// Offsets cannot show signedness, so the types are compared too; a stick read as unsigned would
// turn -1 into 65535.
static_assert(std::is_same_v<decltype(XusbReport::buttons), WORD>);
static_assert(std::is_same_v<decltype(XusbReport::leftTrigger), BYTE>);
static_assert(std::is_same_v<decltype(XusbReport::thumbLX), SHORT>);
// Each name is a single bit of buttons, so held buttons combine with OR: up and right give 0x0009.
static_assert(xusb::dpadUp == XINPUT_GAMEPAD_DPAD_UP && xusb::dpadDown == XINPUT_GAMEPAD_DPAD_DOWN);
static_assert(xusb::dpadLeft == XINPUT_GAMEPAD_DPAD_LEFT && xusb::dpadRight == XINPUT_GAMEPAD_DPAD_RIGHT);
static_assert(xusb::start == XINPUT_GAMEPAD_START && xusb::back == XINPUT_GAMEPAD_BACK);
static_assert(xusb::leftThumb == XINPUT_GAMEPAD_LEFT_THUMB && xusb::rightThumb == XINPUT_GAMEPAD_RIGHT_THUMB);
static_assert(xusb::leftShoulder == XINPUT_GAMEPAD_LEFT_SHOULDER);
static_assert(xusb::rightShoulder == XINPUT_GAMEPAD_RIGHT_SHOULDER);
static_assert(xusb::a == XINPUT_GAMEPAD_A && xusb::b == XINPUT_GAMEPAD_B);
static_assert(xusb::x == XINPUT_GAMEPAD_X && xusb::y == XINPUT_GAMEPAD_Y);

// Result codes are 32-bit; handles are pointers.
static_assert(sizeof(VigemError) == sizeof(DWORD));
static_assert(sizeof(VigemClient *) == sizeof(HANDLE));

} // namespace
