set i 0
set limit 500000
set half 250000
set hits 0
set misses 0
while {$i < $limit} {
    if {$i > $half} {
        incr hits
    } else {
        incr misses
    }
    incr i
}
