QUORVANE v2.11 ORDER FORM (demo)

Copies : ____     Disk size : 3.5" / 5.25"
