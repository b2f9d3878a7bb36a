# The five deliverables: one row each, read by shimbridge_add_deliverable().
# Columns: CMake target | plug-in name (class name, first nine characters enter the class ids) | plug-in code
set(SHIMBRIDGE_DELIVERABLES
    "Quillfrost|Quillfrost|M3QF"
    "MordanDemo|Mordan Demo|M3MD"
    "QuillfrostDemo|Quillfrost Demo|M3QF"
    "Vintrel|Vintrel|M3VN"
    "KestrinDemo|Kestrin Demo|M3KS"
)
