QUORVANE v2.11 REGISTRATION FORM (demo)

Name    : ______________________________
Address : ______________________________
Node    : ______________________________

The demo needs no registration; this form only shows where one would go.
