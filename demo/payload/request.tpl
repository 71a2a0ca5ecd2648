Hello @CALLER,

here are the files you requested from @SYSTEM:
@FILELIST

Quorvane v2.11
