/*
 * Thin wrappers that pass each registry request to the platform layer in the view stored in
 * ctx.RegistryViewInForce. SelectRegistryView sets that view and the other helpers only read it,
 * so it has to run before them for a new view to apply. Reads return a RegistryRead whose status
 * combines the platform's result with an Other-kind check, and text writes take their value type
 * from the text.
 */
#include "core/registry_helpers.h"

#include "core/run_context.h"

namespace nyx {

RegistryView SelectRegistryView(RunContext& ctx, RegistryViewRule rule) {
  const SetupSettings& s = ctx.Settings;
  // The 64-bit view needs both a 64-bit install and a 64-bit Windows; a 64-bit install on 32-bit
  // Windows still gets Bits32.
  bool bits64 = s.InstallAs64Bit && ctx.Os.Is64Bit;
  // The REGISTRY statements also need ProcessRegistryAs64Bit; with it false they use Bits32 even
  // where the General rule gives Bits64.
  if (rule == RegistryViewRule::Statements) bits64 = bits64 && s.ProcessRegistryAs64Bit;
  ctx.RegistryViewInForce = bits64 ? RegistryView::Bits64 : RegistryView::Bits32;
  return ctx.RegistryViewInForce;
}

bool RegistryKeyExists(RunContext& ctx, RegistryRoot root, const std::string& subKey) {
  return ctx.platform.RegistryKeyExists(root, subKey, ctx.RegistryViewInForce);
}

RegistryRead ReadRegistryValue(RunContext& ctx, RegistryRoot root, const std::string& subKey,
                               const std::string& valueName) {
  RegistryRead read;
  const uint32_t result =
      ctx.platform.ReadRegistryValue(root, subKey, valueName, ctx.RegistryViewInForce, read.value);
  // Status stays 0 only when the platform returns kRegistryOk and the type is not Other; a failing
  // code passes through unchanged.
  if (result != kRegistryOk)
    read.status = result;
  else if (read.value.type == RegistryValueType::Other)
    read.status = kOtherKind;
  return read;
}

bool RegistryValueExists(RunContext& ctx, RegistryRoot root, const std::string& subKey,
                         const std::string& valueName) {
  return ReadRegistryValue(ctx, root, subKey, valueName).status == 0;
}

uint32_t CreateRegistryKey(RunContext& ctx, RegistryRoot root, const std::string& subKey) {
  return ctx.platform.CreateRegistryKey(root, subKey, ctx.RegistryViewInForce);
}

bool IsExpandableText(const std::string& text) {
  // Needs a second "%" after the first: "%PATH%" and "a%b%" qualify, "50%" and an empty text do
  // not.
  const size_t first = text.find('%');
  return first != std::string::npos && text.find('%', first + 1) != std::string::npos;
}

uint32_t WriteRegistryText(RunContext& ctx, RegistryRoot root, const std::string& subKey,
                           const std::string& valueName, const std::string& text) {
  RegistryValue value;
  value.type = IsExpandableText(text) ? RegistryValueType::ExpandableText : RegistryValueType::Text;
  value.text = text;
  return ctx.platform.WriteRegistryValue(root, subKey, valueName, value, ctx.RegistryViewInForce);
}

uint32_t WriteRegistryNumber(RunContext& ctx, RegistryRoot root, const std::string& subKey,
                             const std::string& valueName, int32_t number) {
  RegistryValue value;
  value.type = RegistryValueType::Number;
  // A negative number keeps its bit pattern: -1 is stored as 0xFFFFFFFF.
  value.number = static_cast<uint32_t>(number);
  return ctx.platform.WriteRegistryValue(root, subKey, valueName, value, ctx.RegistryViewInForce);
}

uint32_t DeleteRegistryValue(RunContext& ctx, RegistryRoot root, const std::string& subKey,
                             const std::string& valueName) {
  return ctx.platform.DeleteRegistryValue(root, subKey, valueName, ctx.RegistryViewInForce);
}

uint32_t DeleteRegistryKey(RunContext& ctx, RegistryRoot root, const std::string& parent,
                           const std::string& child) {
  return ctx.platform.DeleteRegistryKey(root, parent, child, ctx.RegistryViewInForce);
}

}  // namespace nyx
