// Groups: members placed in the group's own plane, whose point (0, 0) is
// the group's centre, before the group's own scale, skew, flips and
// rotation.
#pragma once

#include <vector>

#include "canvas/object.h"

namespace qs {

template <class T>
class RecordFields;

enum class LayoutStrategy : uint8_t {
  FitContent,  // the box follows the members
  Fixed,       // the box keeps its size whatever the members do
};

class Group : public CanvasObject {
 public:
  Group() { strokeWidth = 0; }
  ObjectType type() const override { return ObjectType::Group; }

  bool subTargetCheck = false;
  bool interactive = false;
  LayoutStrategy strategy = LayoutStrategy::FitContent;

  const std::vector<ObjectPtr>& objects() const { return objects_; }
  // Adds members as they stand (their placement is already in this
  // group's plane) without changing the group's box.
  void addMembers(std::vector<ObjectPtr> members);
  void removeMember(const CanvasObject* member);
  // Puts `replacement` in the place of `member`.
  void replaceMember(const CanvasObject* member, ObjectPtr replacement);
  // Sets the box to the members' extent and moves them so that the group's
  // centre lies at the extent's centre; the scene look is unchanged.
  void fitToMembers();

  void writeLeadKeys(JsonWriter& w) const override;
  void writeTrailKeys(JsonWriter& w) const override;
  bool readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) override;

 protected:
  void renderOwn(DisplayList& out) const override;

 private:
  // The keys of a group record.
  static const RecordFields<Group>& recordFields();

  std::vector<ObjectPtr> objects_;
};

// Writes one element record; provided by the scene writer so that groups
// can write their members by the same rules.
void writeElementRecord(JsonWriter& w, const CanvasObject& object);

}  // namespace qs
