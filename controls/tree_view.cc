/*
 * TreeNodes are the rows of one flat ListBox that the TreeView owns, while children_, parent_node_
 * and roots_ hold the tree shape as raw pointers. Before a node is in a tree, pending_ owns its
 * children. AttachDescendants then moves them into the list right after their parent, in
 * depth-first order. A row shows only while every ancestor is expanded, and its left margin is its
 * depth times the indent.
 */
#include "controls/tree_view.h"

#include <algorithm>

#include "controls/family_attributes.h"
#include "platform/window.h"

namespace ui {

// --- TreeNode ----------------------------------------------------------------

TreeNode::TreeNode() { fixed_width_ = kLengthStretch; }

TreeNode::~TreeNode() = default;

void TreeNode::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"expand")
    SetExpanded(attr::Bool(value));
  else
    ListContainerElement::SetAttribute(name, value);
}

bool TreeNode::Add(std::unique_ptr<Control> control) {
  // A child node is moved out of the unique_ptr and rewrapped as a TreeNode so that it becomes a
  // row of the tree. Any other control goes into this row's own content.
  if (auto* node = dynamic_cast<TreeNode*>(control.get())) {
    control.release();
    return AddChildNode(std::unique_ptr<TreeNode>(node));
  }
  return ListContainerElement::Add(std::move(control));
}

TreeNode* TreeNode::GetChildNode(size_t index) const {
  return index < children_.size() ? children_[index] : nullptr;
}

Control* TreeNode::LastRow() {
  // Follows the last child down to its deepest last descendant; a node with no children is its own
  // last row.
  return children_.empty() ? static_cast<Control*>(this) : children_.back()->LastRow();
}

void TreeNode::ApplyIndent() {
  platform::RECT margin = GetMargin();
  // Once attached, the tree's indent is used, and before that the node's own 16. For example,
  // depth 2 with indent 16 gives a left margin of 32.
  margin.left = depth_ * (tree_ ? tree_->GetIndent() : indent_);
  SetMargin(margin, false);
}

bool TreeNode::AddChildNode(std::unique_ptr<TreeNode> node) {
  if (!node)
    return false;
  TreeNode* raw = node.get();
  raw->parent_node_ = this;
  raw->depth_ = depth_ + 1;
  if (!tree_) {
    children_.push_back(raw);
    pending_.push_back(std::move(node));
    return true;
  }
  // The index is read before the push, so the new node lands right after the current last row of
  // this subtree, below every existing descendant.
  const int after = tree_->GetItemIndex(LastRow());
  children_.push_back(raw);
  tree_->ListBox::AddAt(std::move(node), static_cast<size_t>(after + 1));
  raw->tree_ = tree_;
  raw->ApplyIndent();
  raw->AttachDescendants(tree_);
  // Applies this node's expansion and its parent's to its children, so a child added under a
  // collapsed node starts hidden.
  UpdateRowVisibility(parent_node_ ? parent_node_->expanded_ && parent_node_->IsVisible() : true);
  return true;
}

void TreeNode::AttachDescendants(TreeView* tree) {
  tree_ = tree;
  ApplyIndent();
  std::vector<std::unique_ptr<TreeNode>> pending;
  // Swapping empties pending_ first, so each child's ownership passes to the list box exactly
  // once.
  pending.swap(pending_);
  // Each child right after the rows of the siblings before it.
  Control* after = this;
  for (auto& child : pending) {
    TreeNode* raw = child.get();
    raw->depth_ = depth_ + 1;
    const int index = tree->GetItemIndex(after);
    tree->ListBox::AddAt(std::move(child), static_cast<size_t>(index + 1));
    raw->AttachDescendants(tree);
    after = raw->LastRow();
  }
}

bool TreeNode::RemoveChildNode(TreeNode* node) {
  auto it = std::find(children_.begin(), children_.end(), node);
  if (it == children_.end())
    return false;
  // Grandchildren go first, last child first, so each of their rows leaves the list before this
  // node's row.
  while (!node->children_.empty())
    node->RemoveChildNode(node->children_.back());
  children_.erase(it);
  if (tree_)
    return tree_->ListBox::Remove(node);
  // Outside a tree the node is owned by pending_, and erasing it there destroys it.
  auto owned = std::find_if(pending_.begin(), pending_.end(),
                            [node](const auto& p) { return p.get() == node; });
  if (owned != pending_.end())
    pending_.erase(owned);
  return true;
}

void TreeNode::UpdateRowVisibility(bool ancestors_expanded) {
  for (TreeNode* child : children_) {
    child->SetVisible(ancestors_expanded && expanded_);
    child->UpdateRowVisibility(ancestors_expanded && expanded_);
  }
}

void TreeNode::SetExpanded(bool expanded) {
  if (expanded_ == expanded)
    return;
  expanded_ = expanded;
  bool shown = true;
  // The walk starts at the parent, so only the ancestors decide here; this node's own flag is
  // applied inside UpdateRowVisibility.
  for (TreeNode* p = parent_node_; p; p = p->parent_node_)
    shown = shown && p->expanded_;
  UpdateRowVisibility(shown);
  Invalidate();
}

void TreeNode::Activate() {
  std::weak_ptr<nbase::WeakFlag> alive = AcquireWeakFlag();
  ListContainerElement::Activate();
  // If the base Activate ended this node's life, the flag has expired and no member is touched.
  if (!alive.expired() && IsActivatable() && !children_.empty())
    SetExpanded(!expanded_);
}

void TreeNode::HandleEvent(EventArgs* args) {
  // The double click only toggles the node and is not passed on to the base handler.
  if (args->type == kEventMouseDoubleClick && !children_.empty()) {
    SetExpanded(!expanded_);
    return;
  }
  ListContainerElement::HandleEvent(args);
}

// --- TreeView ----------------------------------------------------------------

TreeView::TreeView() : ListBox(std::make_unique<VLayout>()) {}

TreeView::~TreeView() = default;

void TreeView::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"indent")
    indent_ = std::max(0, attr::Int(value));
  else
    ListBox::SetAttribute(name, value);
}

bool TreeView::Add(std::unique_ptr<Control> control) {
  auto* node = dynamic_cast<TreeNode*>(control.get());
  if (!node)
    return ListBox::Add(std::move(control));
  roots_.push_back(node);
  if (!ListBox::Add(std::move(control)))
    return false;
  // Depth 0 gives the root no indent and gives its children depth 1.
  node->depth_ = 0;
  node->AttachDescendants(this);
  node->UpdateRowVisibility(true);
  return true;
}

bool TreeView::Remove(Control* control) {
  auto* node = dynamic_cast<TreeNode*>(control);
  if (!node || node->tree_ != this)
    return ListBox::Remove(control);
  // A node goes with its subtree, and its parent forgets it.
  if (node->parent_node_)
    return node->parent_node_->RemoveChildNode(node);
  while (!node->children_.empty())
    node->RemoveChildNode(node->children_.back());
  roots_.erase(std::remove(roots_.begin(), roots_.end(), node), roots_.end());
  return ListBox::Remove(node);
}

bool TreeView::RemoveAt(size_t index) {
  return index < GetCount() && Remove(GetItemAt(index));
}

void TreeView::RemoveAll() {
  roots_.clear();
  ListBox::RemoveAll();
}

TreeNode* TreeView::GetRootNode(size_t index) const {
  return index < roots_.size() ? roots_[index] : nullptr;
}

}  // namespace ui
