-- The people-counting database: sqlite3 IVA/people.db < people.sql
CREATE TABLE nvr (ID TEXT PRIMARY KEY, Name TEXT, PluginName TEXT);
CREATE TABLE camera (NVRID TEXT, SiteID TEXT, SiteName TEXT, InColor INTEGER, OutColor INTEGER);
INSERT INTO nvr VALUES ('nvr-1', 'Lobby NVR', 'MollNVRLV');
INSERT INTO nvr VALUES ('nvr-2', 'Depot NVR', 'KestNVRLV');
INSERT INTO nvr VALUES ('nvr-3', 'Archive', 'MollNVRPB');
INSERT INTO nvr VALUES ('nvr-4', 'Unknown', 'OtherDriver');
INSERT INTO camera VALUES ('nvr-1', 'site-1', 'Entrance', 255, 16711680);
INSERT INTO camera VALUES ('nvr-1', 'site-2', 'Exit', 65280, 65535);
INSERT INTO camera VALUES ('nvr-2', 'site-1', 'Gate', 255, 16711680);
