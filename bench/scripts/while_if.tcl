set i 0
set limit 500000
set half 250000
set hits 0
while {$i < $limit} {
    if {$i > $half} {
        set hits [expr {$hits + 1}]
    }
    set i [expr {$i + 1}]
}
