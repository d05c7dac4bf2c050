#pragma once

#include "navigation/FolderNode.h"

// One visible row of the sidebar: a node and its depth (0 for a section's root). Rows are told
// apart by their node's identity.
struct FlatRow
{
    FolderNode::Ptr node;
    int depth = 0;

    const FolderNode *id() const { return node.get(); }
    friend bool operator==(const FlatRow &, const FlatRow &) = default;
};
