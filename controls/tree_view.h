// A tree shown as a list: TreeView is a vertical list box whose rows are
// TreeNodes. A node may hold child nodes ("TreeNode" elements inside it, or
// AddChildNode); they are rows of the same list placed right after it,
// indented by depth ("indent", 16 pixels by default), and shown only while
// every node above them is expanded ("expand", true by default). Clicking a
// node selects it; clicking a node with children, or Enter or a double click
// on it, expands or collapses it. UI thread only.
#ifndef CONTROLS_TREE_VIEW_H_
#define CONTROLS_TREE_VIEW_H_

#include <memory>
#include <string>
#include <vector>

#include "controls/list_box.h"

namespace ui {

class TreeView;

class TreeNode : public ListContainerElement {
 public:
  TreeNode();
  ~TreeNode() override;

  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  // Child nodes become rows of the tree, not children of this box.
  bool Add(std::unique_ptr<Control> control) override;
  void Activate() override;
  void HandleEvent(EventArgs* args) override;

  // Adds |node| as the last child node. False for null.
  bool AddChildNode(std::unique_ptr<TreeNode> node);
  // Removes and destroys |node| and its descendants.
  bool RemoveChildNode(TreeNode* node);
  size_t GetChildNodeCount() const { return children_.size(); }
  TreeNode* GetChildNode(size_t index) const;
  TreeNode* GetParentNode() const { return parent_node_; }
  int GetDepth() const { return depth_; }
  bool IsExpanded() const { return expanded_; }
  void SetExpanded(bool expanded);
  TreeView* GetTreeView() const { return tree_; }

 private:
  friend class TreeView;
  // Places this node's descendants into |tree| after this node.
  void AttachDescendants(TreeView* tree);
  // The last row of this node's subtree.
  Control* LastRow();
  void UpdateRowVisibility(bool ancestors_expanded);
  void ApplyIndent();

  TreeView* tree_ = nullptr;
  TreeNode* parent_node_ = nullptr;
  // Owned here until the node is in a tree; rows of the tree afterwards.
  std::vector<std::unique_ptr<TreeNode>> pending_;
  std::vector<TreeNode*> children_;
  int depth_ = 0;
  int indent_ = 16;
  bool expanded_ = true;
};

class TreeView : public ListBox {
 public:
  TreeView();
  ~TreeView() override;

  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  // Top-level nodes; a node added here brings its descendants along.
  bool Add(std::unique_ptr<Control> control) override;
  // Removing a node removes its subtree.
  bool Remove(Control* control) override;
  bool RemoveAt(size_t index) override;
  void RemoveAll() override;
  TreeNode* GetRootNode(size_t index) const;
  size_t GetRootNodeCount() const { return roots_.size(); }
  int GetIndent() const { return indent_; }

 private:
  friend class TreeNode;
  std::vector<TreeNode*> roots_;
  int indent_ = 16;
};

}  // namespace ui

#endif  // CONTROLS_TREE_VIEW_H_
