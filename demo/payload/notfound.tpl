Hello @CALLER,

the file @FILE is not available on @SYSTEM.
